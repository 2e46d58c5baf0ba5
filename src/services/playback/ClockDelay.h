#pragma once

#include "util/Clock.h"

#include <coroutine>

namespace services {

// Awaits a delay on an injected clock. Write it as a named local before co_await (g++ 12 temporaries).
struct ClockDelay
{
    util::Clock &clock;
    qint64 ms;
    util::TimerHandle handle;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        handle = clock.after(ms, nullptr, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept { }
};

} // namespace services
