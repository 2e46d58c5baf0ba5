#pragma once

#include "features/calls/CallWindowChannel.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace calls {

// The main window's side of the incoming window: shows and closes it strictly one after another and turns
// the window's replies into the accept and decline callbacks of the latest `show`.
class IncomingCallController : public QObject
{
    Q_OBJECT
public:
    IncomingCallController(CallWindowPort &port, QObject *parent = nullptr);
    ~IncomingCallController() override;

    using AcceptFn = std::function<void(const QString &chatId, std::optional<bool> video)>;
    using DeclineFn = std::function<void(const QString &chatId)>;

    // True when a window was created.
    QCoro::Task<bool> show(IncomingRingInfo ring, quint32 accent, AcceptFn onAccept, DeclineFn onDecline);
    QCoro::Task<void> close();
    // A message of the incoming window on "talvik_incoming".
    void handleMessage(const QString &method, const QString &text);
    quint64 window() const { return m_window; }

private:
    struct Gate;
    void doClose();
    template <typename T> QCoro::Task<T> chained(std::function<QCoro::Task<T>()> step);

    CallWindowPort &m_port;
    quint64 m_window = 0;
    AcceptFn m_onAccept;
    DeclineFn m_onDecline;
    std::shared_ptr<Gate> m_tail;
};

// The incoming window's card logic: one reply at most, then the window closes itself once (a "window_close"
// arriving meanwhile, or a second press, does nothing more). Each window has its own flags.
class IncomingCard : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString callerName READ callerName CONSTANT)
    Q_PROPERTY(QString initials READ initials CONSTANT)
    Q_PROPERTY(bool video READ video CONSTANT)
public:
    // `reply` delivers on "talvik_incoming" (false when it did not arrive); `shutdown` hides and closes the window.
    IncomingCard(IncomingArgs args, std::function<bool(const QString &method, const QString &text)> reply,
        std::function<void()> shutdown, QObject *parent = nullptr);

    QString callerName() const { return m_args.callerName; }
    QString initials() const { return incomingInitials(m_args.initials, m_args.callerName); }
    bool video() const { return m_args.isVideo(); }

    Q_INVOKABLE void accept(bool video);
    Q_INVOKABLE void decline();
    void handleMessage(const QString &method);
    bool shutDown() const { return m_shutDown; }

private:
    void respond(bool accept, std::optional<bool> video);
    void shutdownSelf();

    IncomingArgs m_args;
    std::function<bool(const QString &, const QString &)> m_reply;
    std::function<void()> m_shutdown;
    bool m_shutDown = false;
};

} // namespace calls
