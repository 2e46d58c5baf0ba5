/*
 * Runs asynchronous jobs one after another and reports each outcome through a promise. run()
 * queues the job with its promise and starts drain() if none is active, then waits. drain() takes
 * entries from the front until the queue is empty.
 */
#include "services/E2eeOpenQueue.h"

#include <QFuture>

#include <exception>
#include <stdexcept>
#include <utility>

namespace services {

void E2eeOpenQueue::refuse(QPromise<void> &done)
{
    done.setException(std::make_exception_ptr(std::runtime_error("the server client is gone")));
    done.finish();
}

QCoro::Task<void> E2eeOpenQueue::run(Job job)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> finished = done->future();
    if (m_closed) {
        refuse(*done);
    } else {
        m_entries.push_back({std::move(job), done});
        if (!m_draining)
            drain();
    }
    co_await finished; // rethrows the job's failure
}

QCoro::Task<void> E2eeOpenQueue::drain()
{
    const auto self = shared_from_this();
    // Set before the first suspension, so a run() arriving meanwhile only appends and no second
    // loop starts.
    m_draining = true;
    while (!m_entries.empty()) {
        Entry entry = std::move(m_entries.front());
        // Removed before it starts, so close() cannot refuse the running job.
        m_entries.pop_front();
        try {
            co_await entry.job();
        } catch (...) {
            entry.done->setException(std::current_exception()); // the caller gets it; the next job starts
        }
        entry.done->finish();
    }
    m_draining = false;
}

void E2eeOpenQueue::close()
{
    m_closed = true;
    for (Entry &entry : std::exchange(m_entries, {}))
        refuse(*entry.done);
}

} // namespace services
