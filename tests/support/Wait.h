#pragma once

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// A task that did not end within the wait's time-out.
struct WaitTimeout : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

namespace waitdetail {

template <typename T> struct State
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

// Owns nothing of the waiter's stack: a task that ends after the wait gave up writes into `state` only.
template <typename T> QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<State<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->result.emplace(true);
        } else {
            state->result.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace waitdetail

inline constexpr std::chrono::milliseconds kWaitTimeout{30000};

// Runs a task to its end on a local event loop and gives its result, rethrowing its failure
// (QCoro::waitFor never returns when the task throws). A task still running after `timeout` fails the
// wait with WaitTimeout instead of hanging the test; it goes on and frees itself when it ends.
template <typename T> T wait(QCoro::Task<T> task, std::chrono::milliseconds timeout = kWaitTimeout)
{
    auto state = std::make_shared<waitdetail::State<T>>();
    QCoro::Task<> running = waitdetail::drive(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeout);
        state->loop = &loop;
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done)
        throw WaitTimeout("the awaited task did not end in time");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->result);
}
