/*
 * Declares the state behind the call views: at most one pending ring and at most one current call,
 * each an optional that is empty when there is none. Remote signals come in through onRemoteRing,
 * while the call itself is put in place from outside with setCall. Properties about the ring
 * notify through incomingChanged and those about the call through callChanged, so a change to
 * either group must emit its own signal.
 */
#pragma once

#include "models/CallState.h"
#include "models/Person.h"
#include "util/Clock.h"

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace state {

class ChatStore;
class StateContext;

// The one pending incoming call.
struct IncomingRing
{
    // The chat the signal came from; mutes, notifications and the time-out are keyed by it.
    QString chatId;
    // The chat whose call would be joined. Equal to chatId except for an "invite:" signal that
    // names another chat.
    QString joinChatId;
    QString mode; // "audio" or "video"
    QString callerName;
    QString callerId;
    // Taken from the chat and replaced by the caller's cached card where that has a value; the
    // same holds for the initials.
    QString avatar;
    QString initials;
};

// The receiving side of call signals: the pending ring, which signals to ignore, "busy" while another call runs,
// ending the own outgoing call when the other side refuses, the 40 s ring time-out, and call invitations.
class CallSignals : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(bool ringing READ ringing NOTIFY incomingChanged)
    Q_PROPERTY(QString incomingName READ incomingName NOTIFY incomingChanged)
    Q_PROPERTY(bool inCall READ inCall NOTIFY callChanged)
    Q_PROPERTY(bool callInviteOpen READ callInviteOpen NOTIFY callChanged)
    Q_PROPERTY(bool callMinimized READ callMinimized NOTIFY callChanged)
public:
    CallSignals(StateContext &ctx, ChatStore &chats, QObject *parent = nullptr);

    void onRemoteRing(const QString &chatId, const QString &kindText, const QString &mode, const QString &callerName,
        const QString &callerId);
    bool isGroupChat(const QString &chatId) const;
    bool incomingFor(const QString &chatId) const;
    // The default of 4000 ms is also what the time-out uses; an accepted call passes 20000.
    void dismissIncomingFor(const QString &chatId, qint64 muteForMs = 4000);
    void presentIncomingFor(const QString &chatId);
    std::vector<model::Person> callInviteCandidates() const;
    void addCallParticipants(const QStringList &chatIds);
    Q_INVOKABLE void openCallInvite();
    Q_INVOKABLE void closeCallInvite();
    Q_INVOKABLE void minimizeCallOverlay();
    Q_INVOKABLE void focusCall();

    const std::optional<IncomingRing> &incoming() const { return m_incoming; }
    bool ringing() const { return m_incoming.has_value(); }
    QString incomingName() const { return m_incoming ? m_incoming->callerName : QString(); }
    const std::optional<model::CallState> &call() const { return m_call; }
    // An empty optional removes the call without any signal to the other side, unlike endCall.
    void setCall(std::optional<model::CallState> call);
    bool inCall() const { return m_call.has_value(); }
    bool callInviteOpen() const { return m_callInviteOpen; }
    bool callMinimized() const { return m_callMinimized; }
    bool incomingWindowShown() const { return m_incomingWindowShown; }
    // Hands out the map itself, so a write through it takes effect at the next ring and emits
    // nothing.
    QHash<QString, QString> &privacy() { return m_privacy; }
    // Ends the current call on this side.
    void endCall();

    void dispose();
    void clearSession();

    static constexpr int kRingTimeoutMs = 40000;

signals:
    void incomingChanged();
    void callChanged();

private:
    void muteRingFor(const QString &chatId, qint64 ms);
    void clearIncomingRing();
    void armIncomingTimeout(const QString &chatId);

    // Both are held by reference and must outlive this object.
    StateContext &m_ctx;
    ChatStore &m_chats;
    std::optional<IncomingRing> m_incoming;
    util::TimerHandle m_incomingTimer;
    // Chat id to the clock time in ms at which its rings count again. An expired entry stays until
    // the next ring checks it or the session is cleared.
    QHash<QString, qint64> m_ringMutedUntil;
    bool m_incomingWindowShown = false;
    std::optional<model::CallState> m_call;
    bool m_callInviteOpen = false;
    bool m_callMinimized = false;
    // Only "nobody" silences group rings; any other value, or a missing key, lets them through.
    QHash<QString, QString> m_privacy{{QStringLiteral("groupCalls"), QStringLiteral("all")}};
};

} // namespace state
