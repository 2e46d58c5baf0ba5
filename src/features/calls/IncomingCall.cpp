/*
 * Runs both ends of the incoming-call window: the controller opens and closes it through the port,
 * and the card sends the user's answer back. Each `show` and `close` becomes a step that waits on
 * the gate of the step queued before it, so a window's id is stored before a later step looks for
 * it. Replies bypass that queue and go straight to the callbacks of the newest `show`. On the
 * card, an answer and a "window_close" message end in the same one-time shutdown.
 */
#include "features/calls/IncomingCall.h"

#include <QPointer>
#include <QtDebug>

#include <coroutine>
#include <vector>

#include <nlohmann/json.hpp>

namespace calls {

namespace {
using Json = nlohmann::ordered_json;
}

struct IncomingCallController::Gate
{
    bool open = false;
    std::vector<std::coroutine_handle<>> waiters;
    void release()
    {
        // Opened before anyone is resumed, so a coroutine that arrives during the loop passes
        // straight through instead of parking in a list nobody will empty again.
        open = true;
        for (auto h : std::exchange(waiters, {}))
            h.resume();
    }
    bool await_ready() const noexcept { return open; }
    void await_suspend(std::coroutine_handle<> h) { waiters.push_back(h); }
    void await_resume() const noexcept { }
};

namespace {
template <typename G> struct Await
{
    // Shares ownership, since the controller's m_tail may already point to a newer gate; null, as
    // for the very first step, means no wait.
    std::shared_ptr<G> gate;
    bool await_ready() const noexcept { return !gate || gate->open; }
    void await_suspend(std::coroutine_handle<> h) { gate->waiters.push_back(h); }
    void await_resume() const noexcept { }
};
} // namespace

IncomingCallController::IncomingCallController(CallWindowPort &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{ }

IncomingCallController::~IncomingCallController() = default;

template <typename T> QCoro::Task<T> IncomingCallController::chained(std::function<QCoro::Task<T>()> step)
{
    std::shared_ptr<Gate> previous = m_tail;
    auto mine = std::make_shared<Gate>();
    // Replaced before the first wait, so calls line up: while A runs, B waits on A's gate and C on
    // B's.
    m_tail = mine;
    Await<Gate> wait{previous};
    co_await wait;
    // A failing step is swallowed; the chain goes on.
    if constexpr (std::is_void_v<T>) {
        try {
            co_await step();
        } catch (...) { }
        mine->release();
    } else {
        // A step that throws leaves this value, so a failed `show` answers false.
        T result{};
        try {
            result = co_await step();
        } catch (...) { }
        mine->release();
        co_return result;
    }
}

QCoro::Task<bool> IncomingCallController::show(
    IncomingRingInfo ring, quint32 accent, AcceptFn onAccept, DeclineFn onDecline)
{
    m_onAccept = std::move(onAccept);
    m_onDecline = std::move(onDecline);
    QPointer<IncomingCallController> self(this);
    const QString args = encodeIncomingArgs(ring, accent);
    std::function<QCoro::Task<bool>()> step = [self, args]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        // The previous window goes first; at most one id is held in m_window.
        self->doClose();
        const quint64 id = co_await self->m_port.create(args);
        if (!self)
            co_return false;
        self->m_window = id;
        co_return id != 0;
    };
    co_return co_await chained<bool>(std::move(step));
}

QCoro::Task<void> IncomingCallController::close()
{
    QPointer<IncomingCallController> self(this);
    std::function<QCoro::Task<void>()> step = [self]() -> QCoro::Task<void> {
        if (self)
            self->doClose();
        co_return;
    };
    co_await chained<void>(std::move(step));
}

void IncomingCallController::doClose()
{
    // Zeroed before the port is called, so a repeated close finds no window and stops.
    const quint64 id = std::exchange(m_window, 0);
    if (!id)
        return;
    m_port.hide(id);
    m_port.send(id, QStringLiteral("window_close"), QString());
}

void IncomingCallController::handleMessage(const QString &method, const QString &text)
{
    const auto [chatId, video] = decodeIncomingReply(text);
    if (method == QLatin1String("accept")) {
        if (m_onAccept)
            m_onAccept(chatId, video);
    } else if (method == QLatin1String("decline")) {
        if (m_onDecline)
            m_onDecline(chatId);
    }
}

IncomingCard::IncomingCard(IncomingArgs args, std::function<bool(const QString &, const QString &)> reply,
    std::function<void()> shutdown, QObject *parent)
    : QObject(parent)
    , m_args(std::move(args))
    , m_reply(std::move(reply))
    , m_shutdown(std::move(shutdown))
{ }

void IncomingCard::accept(bool video)
{
    respond(true, video);
}

void IncomingCard::decline()
{
    respond(false, std::nullopt);
}

void IncomingCard::respond(bool accept, std::optional<bool> video)
{
    if (m_shutDown)
        return;
    const QString text = encodeIncomingReply(m_args.chatId, video);
    if (!m_reply || !m_reply(accept ? QStringLiteral("accept") : QStringLiteral("decline"), text))
        qDebug().noquote() << QStringLiteral("[Call] incoming reply failed: no main window");
    // Shuts down even when the reply was not delivered; the failure is only logged.
    shutdownSelf();
}

void IncomingCard::handleMessage(const QString &method)
{
    if (method == QLatin1String("window_close"))
        shutdownSelf();
}

void IncomingCard::shutdownSelf()
{
    if (m_shutDown)
        return;
    // Set before the callback, so a "window_close" or second press arriving from inside it returns
    // early.
    m_shutDown = true;
    if (m_shutdown)
        m_shutdown();
}

} // namespace calls
