#pragma once

#include "models/CallState.h"
#include "models/Person.h"
#include "state/calls/CallPorts.h"
#include "util/Clock.h"

#include <functional>

#include <QHash>
#include <QObject>

#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <optional>

namespace state {

class ChatStore;
class StateContext;

// The main window's end of call signalling: starting a call (its checks, the ring to the other side, the call
// window and the ringback), the 30 s no-answer time-out, the mirror the call window's reports feed, ending with
// the final signal and the end sound, and the receiving side: the pending ring, which signals to ignore, "busy"
// while another call runs, the 40 s ring time-out, accepting and declining, and call invitations.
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
    Q_PROPERTY(qint64 callSeconds READ callSeconds NOTIFY callSecondsChanged)
    Q_PROPERTY(bool showIncomingOverlay READ showIncomingOverlay NOTIFY incomingChanged)
    Q_PROPERTY(QString incomingInitials READ incomingInitials NOTIFY incomingChanged)
    Q_PROPERTY(bool incomingVideo READ incomingVideo NOTIFY incomingChanged)
    Q_PROPERTY(QString callChatId READ callChatId NOTIFY callChanged)
    Q_PROPERTY(QString callPhase READ callPhase NOTIFY callChanged)
    Q_PROPERTY(QString callChatName READ callChatName NOTIFY callChanged)
    Q_PROPERTY(bool callSpeaking READ callSpeaking NOTIFY callSpeakingChanged)
public:
    CallSignals(StateContext &ctx, ChatStore &chats, QObject *parent = nullptr);

    // The call window and call sounds of this window, the session token handed to the call window, and the
    // accent colour (ARGB) it is drawn in. Without a window port no call window opens.
    void setCallPorts(CallWindowPort *window, CallSoundPort *sounds, IncomingWindowPort *incoming = nullptr);
    void setSessionToken(std::function<QString()> token) { m_sessionToken = std::move(token); }
    void setAccent(std::function<quint32()> accent) { m_accent = std::move(accent); }

    Q_INVOKABLE void startCall(const QString &chatId, bool video, bool announce = true);
    // The call window's reports.
    void onCallWindowState(const CallWindowReport &report);
    void onCallWindowEnded(const QString &chatId, qint64 sec, const QString &reason);
    Q_INVOKABLE void acceptIncoming(const QString &chatId = QString(), int video = -1);
    Q_INVOKABLE void declineIncoming(const QString &chatId = QString());
    void onAppResumed();
    bool showIncomingOverlay() const { return m_incoming.has_value() && !m_incomingWindowShown; }
    qint64 callSeconds() const { return m_callSeconds; }
    bool amChatAdmin(const QString &chatId) const;
    // The call's signature for redraws: phase, muted flag and the participants without their speaking flags.
    static QString mirrorSignature(const model::CallState &call);

    static constexpr int kNoAnswerMs = 30000;
    static constexpr int kEndedVisibleMs = 1100;

    void onRemoteRing(const QString &chatId, const QString &kindText, const QString &mode, const QString &callerName,
        const QString &callerId);
    bool isGroupChat(const QString &chatId) const;
    bool incomingFor(const QString &chatId) const;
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
    // The ring's initials; else the caller name's first letter; else "?".
    QString incomingInitials() const;
    bool incomingVideo() const { return m_incoming && m_incoming->mode == QLatin1String("video"); }
    QString callChatId() const { return m_call ? m_call->chatId : QString(); }
    QString callPhase() const { return m_call ? m_call->phase : QString(); }
    QString callChatName() const;
    // Whether anyone in the call is speaking now.
    bool callSpeaking() const { return m_callSpeaking; }
    const std::optional<model::CallState> &call() const { return m_call; }
    void setCall(std::optional<model::CallState> call);
    bool inCall() const { return m_call.has_value(); }
    bool callInviteOpen() const { return m_callInviteOpen; }
    bool callMinimized() const { return m_callMinimized; }
    bool incomingWindowShown() const { return m_incomingWindowShown; }
    QHash<QString, QString> &privacy() { return m_privacy; }
    // Hangs up the running call: the call window ends and closes, and the call is finalised.
    Q_INVOKABLE void endCall();

    void dispose();
    void clearSession();

    static constexpr int kRingTimeoutMs = 40000;

signals:
    void incomingChanged();
    void callChanged();
    void callSecondsChanged();
    void callSpeakingChanged();
    // A group call's chat whose admin state is not known yet: the window's admin entries wait for it.
    void adminStateWanted(const QString &chatId);

private:
    QCoro::Task<void> announceCall(QString chatId, bool video, bool group, quint64 generation);
    void openCallWindow(const QString &chatId, bool video, bool group, bool publishMic);
    void finalizeCall();
    void clearCallTimers();
    void publishCallSec(qint64 sec);
    void startIncomingSound();
    void presentIncoming();
    void closeIncomingWindow();
    void stopRingSound();
    void muteRingFor(const QString &chatId, qint64 ms);
    void clearIncomingRing();
    void publishSpeaking();
    void armIncomingTimeout(const QString &chatId);
    void publishAdmin();

    StateContext &m_ctx;
    ChatStore &m_chats;
    std::optional<IncomingRing> m_incoming;
    util::TimerHandle m_incomingTimer;
    QHash<QString, qint64> m_ringMutedUntil;
    bool m_incomingWindowShown = false;
    std::optional<model::CallState> m_call;
    bool m_callInviteOpen = false;
    bool m_callMinimized = false;
    QHash<QString, QString> m_privacy{{QStringLiteral("groupCalls"), QStringLiteral("all")}};
    CallWindowPort *m_window = nullptr;
    CallSoundPort *m_callSounds = nullptr;
    IncomingWindowPort *m_incomingWindow = nullptr;
    std::function<QString()> m_sessionToken;
    std::function<quint32()> m_accent;
    qint64 m_callSeconds = 0;
    bool m_callSpeaking = false;
    bool m_callEnding = false;
    std::optional<bool> m_windowAdmin; // what the open group call's window was told; none: no such window
    quint64 m_callGeneration = 0; // one per started call: later timers of an older call do nothing
    std::vector<util::TimerHandle> m_callTimers;
};

} // namespace state
