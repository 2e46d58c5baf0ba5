#pragma once

#include "util/Clock.h"

#include <coroutine>

namespace util {

// Waits `ms` on a clock inside a coroutine. The wait always ends (it has no context object), so no frame is
// left behind. Write it as a named local before co_await (g++ 12 may end a temporary awaiter too early).
class ClockSleep
{
public:
    ClockSleep(Clock &clock, qint64 ms)
        : m_clock(clock)
        , m_ms(ms)
    { }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_clock.after(m_ms, nullptr, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }

private:
    Clock &m_clock;
    qint64 m_ms;
};

} // namespace util
