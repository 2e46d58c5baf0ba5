#pragma once

#include <QTimer>

#include <qcorotask.h>

#include <coroutine>
#include <memory>
#include <utility>

namespace calls {

// Resumes its one waiter when the work ends or the limit passes, whichever comes first.
struct Race
{
    std::coroutine_handle<> waiter;
    bool done = false;
    bool timedOut = false;
    void finish(bool byTimeout)
    {
        if (done)
            return;
        done = true;
        timedOut = byTimeout;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

struct RaceAwait
{
    std::shared_ptr<Race> race;
    bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> h) { race->waiter = h; }
    // True when the work ended in time.
    bool await_resume() const noexcept { return !race->timedOut; }
};

namespace detail {
inline QCoro::Task<void> runInto(QCoro::Task<void> task, std::shared_ptr<Race> race)
{
    co_await std::move(task);
    race->finish(false);
}
} // namespace detail

// Waits for a task at most `limitMs` (negative: without a limit); true when it ended in time. A task still
// running goes on in the background and frees itself when it ends.
inline QCoro::Task<bool> within(QCoro::Task<void> task, int limitMs)
{
    auto race = std::make_shared<Race>();
    detail::runInto(std::move(task), race);
    if (limitMs >= 0 && !race->done)
        QTimer::singleShot(limitMs, [race] { race->finish(true); });
    RaceAwait wait{race};
    co_return co_await wait;
}

} // namespace calls
