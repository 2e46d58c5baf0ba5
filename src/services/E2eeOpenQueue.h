#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QPromise>

#include <deque>
#include <functional>
#include <memory>

namespace services {

// The one serial queue every opening of encrypted texts goes through, so ratchet chains advance one
// message at a time in the order asked. A job starts when every job queued before it has ended,
// however it ended; its own failure reaches its caller only.
class E2eeOpenQueue : public std::enable_shared_from_this<E2eeOpenQueue>
{
public:
    using Job = std::function<QCoro::Task<void>()>;

    // Ends when the job has run; fails with the job's error, or when the queue was closed first.
    QCoro::Task<void> run(Job job);
    // Refuses new jobs and fails those not started; the running one goes on to its end.
    void close();

private:
    struct Entry
    {
        Job job;
        std::shared_ptr<QPromise<void>> done;
    };
    QCoro::Task<void> drain();
    static void refuse(QPromise<void> &done);

    std::deque<Entry> m_entries;
    bool m_draining = false;
    bool m_closed = false;
};

} // namespace services
