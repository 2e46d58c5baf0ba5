#pragma once

#include "features/calls/CallMessages.h"
#include "util/Clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace calls {

// The main window's reach to the call window: creating it (shown), hiding it, bringing it forward and
// sending it a method with a text argument.
class CallWindowPort
{
public:
    virtual ~CallWindowPort() = default;
    // The new window's id, 0 when it could not be made or shown.
    virtual QCoro::Task<quint64> create(QString arguments) = 0;
    virtual void hide(quint64 id) = 0;
    virtual void focus(quint64 id) = 0;
    // False when the message could not be delivered.
    virtual bool send(quint64 id, const QString &method, const QString &text) = 0;
};

// The main window's side of the call window: opens and closes it one after another, hands it the session
// token ("auth"), and turns its messages on "talvik_call" into the callbacks the application state sets.
class CallWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAuthPushes = 8;
    static constexpr int kAuthPushGapMs = 400;

    CallWindowController(CallWindowPort &port, util::Clock &clock, QObject *parent = nullptr);
    ~CallWindowController() override;

    QCoro::Task<void> open(QString arguments, QString token);
    QCoro::Task<void> close();
    void end();
    void focus();
    void meta(quint32 argb);
    // The user's admin right in the call's chat, learnt after the window was asked for: it reaches the window
    // once the open before it has made the window.
    QCoro::Task<void> admin(QString chatId, bool admin);
    void setToken(const QString &token) { m_token = token; }
    const QString &token() const { return m_token; }
    quint64 window() const { return m_window; }

    // A message of the call window on "talvik_call".
    void handleMessage(const QString &method, const QString &text);

    std::function<void(const CallSnapshot &)> onState;
    std::function<void(const QString &chatId, qint64 sec, const QString &reason)> onEnded;
    std::function<void(const QString &userId)> onOpenProfile;
    std::function<void(const QString &id)> onOpenChat;
    std::function<void(const QString &chatId)> onInvite;
    std::function<void()> onOpenSettings;

private:
    struct Gate;
    QCoro::Task<void> doOpen(QString arguments);
    void doClose();
    void pushAuth();
    void pump(int left);
    QCoro::Task<void> queued(std::function<QCoro::Task<void>()> step);

    CallWindowPort &m_port;
    util::Clock &m_clock;
    quint64 m_window = 0;
    QString m_token;
    std::shared_ptr<Gate> m_tail;
    util::TimerHandle m_pumpTimer;
};

} // namespace calls
