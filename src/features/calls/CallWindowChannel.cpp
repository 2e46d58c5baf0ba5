/*
 * Keeps the main window in touch with at most one call window, whose id is 0 while there is none.
 * Opening, closing and admin updates queue behind one another through a chain of gates; end, focus
 * and accent updates act at once on the current id. After an opening the token is pushed on a
 * timer and again on "ready", and the window's reports return through handleMessage as callbacks.
 */
#include "features/calls/CallWindowChannel.h"

#include <QtDebug>

#include <cmath>

#include <nlohmann/json.hpp>

namespace calls {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &s)
{
    return s.toStdString();
}

void logLine(const QString &step, const QString &error)
{
    qWarning().noquote() << QStringLiteral("[Call] ") + step + QStringLiteral(" failed: ") + error;
}

} // namespace

// One place in the queue. Once opened it stays open, so a step that arrives later does not wait.
struct CallWindowController::Gate
{
    bool open = false;
    std::vector<std::coroutine_handle<>> waiters;
    void release()
    {
        // The flag is set first because a resumed coroutine runs inside resume(). The list is
        // emptied before the loop, so nothing that coroutine does can change the vector being
        // walked.
        open = true;
        for (auto h : std::exchange(waiters, {}))
            h.resume();
    }
};

namespace {

// A template because Gate is private to the controller and cannot be named here. A null gate, as
// the first step gets, counts as open.
template <typename G> struct GateAwait
{
    std::shared_ptr<G> gate;
    bool await_ready() const noexcept { return !gate || gate->open; }
    void await_suspend(std::coroutine_handle<> h) { gate->waiters.push_back(h); }
    void await_resume() const noexcept { }
};

} // namespace

CallWindowController::CallWindowController(CallWindowPort &port, util::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_clock(clock)
{ }

CallWindowController::~CallWindowController()
{
    m_pumpTimer.cancel();
}

QCoro::Task<void> CallWindowController::queued(std::function<QCoro::Task<void>()> step)
{
    std::shared_ptr<Gate> previous = m_tail;
    auto mine = std::make_shared<Gate>();
    // The new gate becomes the tail before any waiting, which fixes the order: for open, admin,
    // close, admin waits on open's gate and close on admin's.
    m_tail = mine;
    QPointer<CallWindowController> self(this);
    GateAwait<Gate> wait{previous};
    co_await wait;
    if (self) {
        // A failed step is dropped; the queue goes on.
        try {
            co_await step();
        } catch (...) { }
    }
    // Reached even when the step threw or the controller is gone; otherwise the steps behind it
    // would wait for good.
    mine->release();
}

QCoro::Task<void> CallWindowController::open(QString arguments, QString token)
{
    m_token = token;
    QPointer<CallWindowController> self(this);
    auto step = [self, arguments]() -> QCoro::Task<void> {
        if (self)
            co_await self->doOpen(arguments);
    };
    co_await queued(step);
}

QCoro::Task<void> CallWindowController::close()
{
    QPointer<CallWindowController> self(this);
    auto step = [self]() -> QCoro::Task<void> {
        if (self)
            self->doClose();
        co_return;
    };
    co_await queued(step);
}

QCoro::Task<void> CallWindowController::doOpen(QString arguments)
{
    doClose();
    QPointer<CallWindowController> self(this);
    const quint64 id = co_await m_port.create(arguments);
    if (!self || !id)
        co_return;
    m_window = id;
    m_pumpTimer.cancel();
    pump(kAuthPushes);
}

// With left = 8 the pushes go out at 0, 400 and so on up to 2800 ms, and the call at 3200 ms
// stops. An empty token does not break the series, so one set meanwhile goes out with the next
// push.
void CallWindowController::pump(int left)
{
    if (left <= 0 || !m_window)
        return;
    pushAuth();
    m_pumpTimer = m_clock.after(kAuthPushGapMs, this, [this, left] { pump(left - 1); });
}

void CallWindowController::doClose()
{
    const quint64 id = std::exchange(m_window, 0);
    if (!id)
        return;
    // Hidden before it is told to close, because the window may spend up to 4 s shutting its room
    // down.
    m_port.hide(id);
    m_port.send(id, QStringLiteral("window_close"), QString());
}

void CallWindowController::pushAuth()
{
    if (!m_window || m_token.isEmpty())
        return;
    if (!m_port.send(m_window, QStringLiteral("auth"), m_token))
        logLine(QStringLiteral("auth"), QStringLiteral("window unreachable"));
}

void CallWindowController::end()
{
    if (m_window && !m_port.send(m_window, QStringLiteral("end"), QString()))
        logLine(QStringLiteral("end"), QStringLiteral("window unreachable"));
}

void CallWindowController::focus()
{
    if (m_window)
        m_port.focus(m_window);
}

void CallWindowController::meta(quint32 argb)
{
    if (!m_window)
        return;
    const Json j{{"accent", argb}};
    if (!m_port.send(m_window, QStringLiteral("meta"), QString::fromStdString(j.dump())))
        logLine(QStringLiteral("update"), QStringLiteral("window unreachable"));
}

QCoro::Task<void> CallWindowController::admin(QString chatId, bool admin)
{
    QPointer<CallWindowController> self(this);
    auto step = [self, chatId, admin]() -> QCoro::Task<void> {
        if (!self || !self->m_window)
            co_return;
        const Json j{{"chatId", utf8(chatId)}, {"admin", admin}};
        if (!self->m_port.send(self->m_window, QStringLiteral("meta"), QString::fromStdString(j.dump())))
            logLine(QStringLiteral("update"), QStringLiteral("window unreachable"));
    };
    co_await queued(step);
}

void CallWindowController::handleMessage(const QString &method, const QString &text)
{
    if (method == QLatin1String("ready")) {
        pushAuth();
    } else if (method == QLatin1String("state")) {
        if (const auto snapshot = CallSnapshot::decode(text); snapshot && onState)
            onState(*snapshot);
    } else if (method == QLatin1String("ended")) {
        // The id is dropped before the callback, so an onEnded that opens another call finds no
        // old window to close.
        m_window = 0;
        m_pumpTimer.cancel();
        const CallEnded ended = CallEnded::decode(text);
        if (onEnded)
            onEnded(ended.chatId, ended.sec, ended.reason);
    } else if (method == QLatin1String("openProfile")) {
        if (onOpenProfile)
            onOpenProfile(callArgText(text, "userId"));
    } else if (method == QLatin1String("openChat")) {
        if (onOpenChat)
            onOpenChat(callArgText(text, "chatId"));
    } else if (method == QLatin1String("invite")) {
        if (onInvite)
            onInvite(callArgText(text, "chatId"));
    } else if (method == QLatin1String("openSettings")) {
        if (onOpenSettings)
            onOpenSettings();
    }
}

} // namespace calls
