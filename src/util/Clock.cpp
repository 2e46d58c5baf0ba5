/*
 * Runs callbacks after a delay, on real time or on a hand-driven clock, and builds a debounce on
 * top of either. Both clocks return a handle that shares an alive flag with the queued call; the
 * flag is cleared before the callback runs, so the callback can schedule anew. ManualClock runs
 * nothing until advance is called.
 */
#include "util/Clock.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace util {

namespace {

class SystemClock final : public Clock
{
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    TimerHandle after(qint64 ms, QObject *context, std::function<void()> fn) override
    {
        auto alive = std::make_shared<bool>(true);
        auto run = [alive, fn = std::move(fn)] {
            if (*alive) {
                *alive = false;
                fn();
            }
        };
        // Negative delays become 0, and long ones stop at the int limit of 2147483647 ms, about
        // 24.8 days.
        const int delay = int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
        if (context)
            QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(run));
        else
            QTimer::singleShot(delay, Qt::PreciseTimer, std::move(run));
        return TimerHandle(alive);
    }
};

} // namespace

Clock &Clock::system()
{
    static auto *clock = new SystemClock; // lives for the process: timers may still refer to it at exit
    return *clock;
}

ManualClock::ManualClock(qint64 startMs)
    : m_now(startMs)
{ }

TimerHandle ManualClock::after(qint64 ms, QObject *context, std::function<void()> fn)
{
    auto alive = std::make_shared<bool>(true);
    // The order number lets calls due at the same moment run as scheduled; hadContext tells a call
    // without a context from one whose context has gone.
    m_entries.push_back(
        {m_now + std::max<qint64>(ms, 0), m_order++, alive, context, context != nullptr, std::move(fn)});
    return TimerHandle(alive);
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_now + std::max<qint64>(ms, 0);
    for (;;) {
        // Calls scheduled by a running call are seen in the same advance when they fall due.
        auto next = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->due <= target
                && (next == m_entries.end() || it->due < next->due
                    || (it->due == next->due && it->order < next->order)))
                next = it;
        }
        if (next == m_entries.end())
            break;
        // Taken out before it runs, since the call may schedule others and change m_entries under
        // the iterator.
        Entry entry = std::move(*next);
        m_entries.erase(next);
        // A call sees its own due time: advancing by 120 from 0 runs calls due at 50 and 100 at
        // those times, then ends at 120.
        m_now = std::max(m_now, entry.due);
        if (!*entry.alive || (entry.hadContext && !entry.context))
            continue;
        *entry.alive = false;
        entry.fn();
    }
    m_now = target;
}

// Runs nothing: calls that are now overdue wait for the next advance, even advance(0).
void ManualClock::setNow(qint64 ms)
{
    m_now = ms;
}

int ManualClock::pending() const
{
    return int(std::count_if(
        m_entries.begin(), m_entries.end(), [](const Entry &e) { return *e.alive && (!e.hadContext || e.context); }));
}

// Gives -1 when nothing is pending and 0 for an overdue call.
qint64 ManualClock::nextDueIn() const
{
    qint64 best = -1;
    for (const auto &e : m_entries) {
        if (*e.alive && (!e.hadContext || e.context) && (best < 0 || e.due - m_now < best))
            best = std::max<qint64>(e.due - m_now, 0);
    }
    return best;
}

Debounce::Debounce(Clock &clock, qint64 delayMs, QObject *context, std::function<void()> fn)
    : m_clock(clock)
    , m_delay(delayMs)
    , m_context(context)
    , m_fn(std::move(fn))
{ }

// While a timer runs, only the deadline moves: with a delay of 300, pokes at 0 and 200 let it fire
// at 300, wait the remaining 200 and call m_fn once at 500.
void Debounce::poke()
{
    m_due = m_clock.nowMs() + m_delay;
    if (!m_timer.active())
        arm(m_delay);
}

void Debounce::arm(qint64 ms)
{
    m_timer = m_clock.after(ms, m_context, [this] {
        // Poked again while waiting: wait for the rest.
        if (const qint64 left = m_due - m_clock.nowMs(); left > 0) {
            arm(left);
            return;
        }
        m_fn();
    });
}

} // namespace util
