#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace util {

// A pending call of a clock. Cancelling (or dropping every copy of) the handle keeps the call from running.
class TimerHandle
{
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<bool> alive)
        : m_alive(std::move(alive))
    { }
    void cancel()
    {
        if (m_alive)
            *m_alive = false;
        m_alive.reset();
    }
    bool active() const { return m_alive && *m_alive; }

private:
    std::shared_ptr<bool> m_alive;
};

// Every delay of the client (reconnects, retries, debounces, polls, time-outs) runs on a Clock, so tests can
// replace real time with a ManualClock and never wait.
class Clock
{
public:
    virtual ~Clock() = default;
    // Wall-clock time in milliseconds since the epoch.
    virtual qint64 nowMs() const = 0;
    // Runs `fn` on the calling thread's event loop after `ms`, unless `context` is gone by then or the returned
    // handle was cancelled. The call keeps running while any copy of the handle is alive or the handle is dropped:
    // only cancel() stops it.
    virtual TimerHandle after(qint64 ms, QObject *context, std::function<void()> fn) = 0;

    // The real clock (one per process, never destroyed).
    static Clock &system();
};

// A clock that moves only when told: advance() runs every due call in time order, on the caller's stack.
class ManualClock : public Clock
{
public:
    explicit ManualClock(qint64 startMs = 1'700'000'000'000);
    qint64 nowMs() const override { return m_now; }
    TimerHandle after(qint64 ms, QObject *context, std::function<void()> fn) override;

    void advance(qint64 ms);
    void setNow(qint64 ms);
    // Calls still waiting (cancelled ones not counted).
    int pending() const;
    // Milliseconds until the next live call, -1 when none waits.
    qint64 nextDueIn() const;

private:
    struct Entry
    {
        qint64 due;
        quint64 order;
        std::shared_ptr<bool> alive;
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> fn;
    };
    qint64 m_now;
    quint64 m_order = 0;
    std::vector<Entry> m_entries;
};

// A call that runs `delayMs` after the last poke of a run of them. A poke moves only the time the call is
// due; the clock's timer starts again only when it runs out before that time, so a burst of pokes costs one
// timer, not one each. Lives inside `context` (or longer): it holds itself, not a copy, in the pending call.
class Debounce
{
public:
    Debounce(Clock &clock, qint64 delayMs, QObject *context, std::function<void()> fn);
    ~Debounce() { cancel(); }
    Debounce(const Debounce &) = delete;
    Debounce &operator=(const Debounce &) = delete;

    void poke();
    void cancel() { m_timer.cancel(); }
    bool pending() const { return m_timer.active(); }

private:
    void arm(qint64 ms);

    Clock &m_clock;
    qint64 m_delay;
    QObject *m_context;
    std::function<void()> m_fn;
    qint64 m_due = 0;
    TimerHandle m_timer;
};

} // namespace util
