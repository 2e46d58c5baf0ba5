#pragma once

// The one path of every unary operation: start the call on the session's stub, wait, and turn the reply
// into a Result. The session is held weakly: when it goes away while a call or a retry wait is pending,
// the operation ends with Result::closed() and touches nothing of it.
#include "gen/ServiceClients.h"
#include "services/ReplyResult.h"
#include "services/ServiceCore.h"
#include "util/Clock.h"

#include <QCoro/QCoroTask>

#include "util/ClockSleep.h"
#include <algorithm>
#include <coroutine>

#include <memory>
#include <type_traits>

namespace services {

using CoreRef = std::weak_ptr<ServiceCore>;

using util::ClockSleep;

// A retry wait of one call on the session's clock, ended early when the session goes (ServiceCore::Wait).
class RetryWait
{
public:
    RetryWait(ServiceCore &core, qint64 ms)
        : m_clock(*core.clock)
        , m_ms(ms)
        , m_wait(std::make_shared<ServiceCore::Wait>())
    {
        std::erase_if(core.waits, [](const std::weak_ptr<ServiceCore::Wait> &w) { return w.expired(); });
        core.waits.push_back(m_wait);
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_wait->handle = handle;
        const std::weak_ptr<ServiceCore::Wait> weak = m_wait;
        m_wait->timer = m_clock.after(m_ms, nullptr, [weak] {
            if (const auto wait = weak.lock())
                wait->end();
        });
    }
    void await_resume() const noexcept { }

private:
    util::Clock &m_clock; // outlives every session that uses it
    qint64 m_ms;
    std::shared_ptr<ServiceCore::Wait> m_wait;
};

template <typename Client> Client &stubOf(ServiceCore &core);
template <> inline gen::ChatServiceClient &stubOf(ServiceCore &core)
{
    return core.chatClient();
}
template <> inline gen::GuildServiceClient &stubOf(ServiceCore &core)
{
    return core.guildClient();
}

template <typename Client, typename W, typename Req>
using UnaryMethod = QCoro::Task<gen::Reply<W>> (Client::*)(Req) const;

// One attempt.
template <typename Client, typename W, typename Req>
QCoro::Task<Result<W>> unaryCall(CoreRef core, UnaryMethod<Client, W, Req> method, std::type_identity_t<Req> request)
{
    std::shared_ptr<ServiceCore> held = core.lock();
    if (!held)
        co_return Result<W>::closed();
    held->renewChannelIfOld();
    // The stub's call keeps its own channel state, so it may outlive the session.
    QCoro::Task<gen::Reply<W>> pending = (stubOf<Client>(*held).*method)(std::move(request));
    held.reset();
    gen::Reply<W> reply = co_await std::move(pending);
    if (core.expired())
        co_return Result<W>::closed();
    co_return fromReply(std::move(reply));
}

// Up to four attempts, waiting 400, 800 and 1600 ms on the session's clock before the 2nd, 3rd and
// 4th, for transient failures only; the last result is returned as it is.
template <typename Client, typename W, typename Req>
QCoro::Task<Result<W>> retriedCall(CoreRef core, UnaryMethod<Client, W, Req> method, std::type_identity_t<Req> request)
{
    qint64 delay = ServiceCore::kFirstRetryDelayMs;
    for (int attempt = 1;; ++attempt) {
        Result<W> result = co_await unaryCall(core, method, request);
        if (result.ok() || result.isClosed() || attempt >= ServiceCore::kRetryAttempts
            || !ServiceCore::isTransient(result.code))
            co_return result;
        std::shared_ptr<ServiceCore> held = core.lock();
        if (!held)
            co_return Result<W>::closed();
        RetryWait wait(*held, delay);
        held.reset();
        co_await wait;
        delay = std::clamp(delay * 2, ServiceCore::kFirstRetryDelayMs, ServiceCore::kMaxRetryDelayMs);
    }
}

} // namespace services

namespace services {

// The result of a call with its answer mapped to a record.
template <typename U, typename W> QCoro::Task<Result<U>> mapped(QCoro::Task<Result<W>> task, U (*map)(const W &))
{
    const Result<W> result = co_await std::move(task);
    co_return result.map(map);
}

// The result of a call whose answer carries nothing of use.
template <typename W> QCoro::Task<VoidResult> discarded(QCoro::Task<Result<W>> task)
{
    const Result<W> result = co_await std::move(task);
    co_return result.map([](const W &) { return Done{}; });
}

// The client id of the session, empty once it is gone.
inline QString clientIdOf(const CoreRef &core)
{
    const std::shared_ptr<ServiceCore> held = core.lock();
    return held ? held->clientId : QString();
}

} // namespace services
