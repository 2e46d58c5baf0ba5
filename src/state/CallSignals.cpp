/*
 * Turns ring signals into one pending incoming call and keeps the state of the current call next
 * to it. onRemoteRing sorts a signal by kind: closing kinds go through dismissIncomingFor and may
 * end the call by endCall, while "ring" and "invite" pass a chain of filters before they fill
 * m_incoming, open the window, start the sound and arm the time-out. A mute deadline per chat is
 * shared by the dismissing and the ringing side, so a ring that trails its own cancel stays
 * silent. Changes reach the view through incomingChanged and callChanged.
 */
#include "state/CallSignals.h"

#include "l10n/L10n.h"
#include "state/ChatStore.h"
#include "state/StateContext.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCallSignals, "app.state.calls")

namespace state {

CallSignals::CallSignals(StateContext &ctx, ChatStore &chats, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
{ }

// A chat that is not in the store counts as not a group, so its signals follow the rules for
// direct chats.
bool CallSignals::isGroupChat(const QString &chatId) const
{
    const model::Chat *c = m_chats.find(chatId);
    return c && c->group;
}

// Matches both the chat that rang and the chat whose call would be joined, since the two differ
// for an invitation.
bool CallSignals::incomingFor(const QString &chatId) const
{
    return m_incoming && (m_incoming->chatId == chatId || m_incoming->joinChatId == chatId);
}

// Stores an absolute deadline on the context's clock and replaces an earlier one for the chat. At
// 1000 with ms 4000 the entry is 5000: a ring at 4999 is dropped, one at 5000 gets through.
void CallSignals::muteRingFor(const QString &chatId, qint64 ms)
{
    m_ringMutedUntil.insert(chatId, m_ctx.nowMs() + ms);
}

// Drops the pending ring with its timer, window and sound, but sets no mute. Both callers mute the
// chat first.
void CallSignals::clearIncomingRing()
{
    m_incomingTimer.cancel();
    m_incoming.reset();
    m_incomingWindowShown = false;
    if (auto *windows = m_ctx.windows())
        windows->closeIncoming();
    if (auto *sounds = m_ctx.sounds())
        sounds->stopIncomingRing();
    emit incomingChanged();
}

// The mute and the notification cancel apply even when no ring is pending, so a "ring" that
// arrives just after its "cancel" is still ignored. Only the ring that matches the chat is
// cleared.
void CallSignals::dismissIncomingFor(const QString &chatId, qint64 muteForMs)
{
    muteRingFor(chatId, muteForMs);
    if (auto *notifier = m_ctx.notifier())
        notifier->cancel(chatId);
    if (incomingFor(chatId)) {
        clearIncomingRing();
    }
}

void CallSignals::armIncomingTimeout(const QString &chatId)
{
    m_incomingTimer.cancel();
    m_incomingTimer = m_ctx.clock().after(kRingTimeoutMs, this, [this, chatId] {
        // The ring may have been cleared or replaced by one from another chat since the timer was
        // set; only the ring it was armed for may time out.
        if (!m_incoming || m_incoming->chatId != chatId)
            return;
        muteRingFor(chatId, 4000);
        clearIncomingRing();
    });
}

// Replaces the call alone. The invite and minimized flags stay as they are until endCall or
// clearSession resets them.
void CallSignals::setCall(std::optional<model::CallState> call)
{
    m_call = std::move(call);
    emit callChanged();
}

// Does nothing without a call. The cancel signal is built before the reset because it reads the
// chat and the video flag from m_call.
void CallSignals::endCall()
{
    if (!m_call)
        return;
    if (m_call->phase == QLatin1String("outgoing")) {
        // The other side stops ringing.
        if (auto *backend = m_ctx.backend())
            m_ctx.bg(QStringLiteral("ring"),
                backend->ring(m_call->chatId, QStringLiteral("cancel"),
                    m_call->video ? QStringLiteral("video") : QStringLiteral("audio")));
    }
    m_call.reset();
    m_callInviteOpen = false;
    m_callMinimized = false;
    emit callChanged();
}

void CallSignals::onRemoteRing(const QString &chatId, const QString &kindText, const QString &mode,
    const QString &callerName, const QString &callerId)
{
    QString joinChatId = chatId;
    QString kind = kindText;
    // The prefix is 7 characters long, so "invite:c42" gives kind "invite" and joinChatId "c42". A
    // bare "invite:" is left whole, matches no known kind below and is dropped.
    if (kindText.startsWith(QLatin1String("invite:")) && kindText.size() > 7) {
        joinChatId = kindText.mid(7);
        kind = QStringLiteral("invite");
    }
    // An empty caller id never counts as the user's own.
    const bool own = !callerId.isEmpty() && callerId == m_ctx.myUserId();
    const bool callHere = m_call && m_call->chatId == chatId;

    if (kind == QLatin1String("cancel") || kind == QLatin1String("timeout") || kind == QLatin1String("end")) {
        dismissIncomingFor(chatId);
        if (callHere && m_call->phase != QLatin1String("ended") && !m_call->group) {
            // With the phase at "ended", endCall skips its "cancel", so no signal goes back to a
            // side that has already stopped. Group calls are left running, as one member's signal
            // does not end them.
            m_call->phase = QStringLiteral("ended");
            endCall();
        }
        return;
    }
    if (kind == QLatin1String("busy") || kind == QLatin1String("decline")) {
        // In a group another member's refusal must not stop the ring here; a signal with the
        // user's own id still does.
        if (!own && isGroupChat(chatId))
            return;
        dismissIncomingFor(chatId);
        if (callHere && m_call->phase == QLatin1String("outgoing") && !m_call->group) {
            const bool busy = kind == QLatin1String("busy");
            // "busy" moves the phase off "outgoing", so endCall sends no "cancel" in reply. A
            // "decline" keeps the phase, and endCall then sends one.
            if (busy)
                m_call->phase = QStringLiteral("ended");
            endCall();
            m_ctx.showToast(busy ? l10n::tr(QStringLiteral("Занят")) : l10n::tr(QStringLiteral("Вызов отклонён")));
        }
        return;
    }
    if (kind == QLatin1String("accept")) {
        if (!own && isGroupChat(chatId))
            return;
        // An accepted call mutes its chat for 20 s instead of the default 4 s, so repeated rings
        // for it stay silent longer.
        dismissIncomingFor(chatId, 20000);
        return;
    }
    if (kind != QLatin1String("ring") && kind != QLatin1String("invite"))
        return;
    if (own)
        return;
    // Already in this call, or in the one the invitation leads to.
    if (m_call && (m_call->chatId == chatId || m_call->chatId == joinChatId))
        return;
    // A repeated ring for the pending chat changes nothing, so the time-out keeps counting from
    // the first one.
    if (m_incoming && m_incoming->chatId == chatId)
        return;
    if (const auto muted = m_ringMutedUntil.constFind(chatId); muted != m_ringMutedUntil.cend()) {
        if (m_ctx.nowMs() < *muted)
            return;
        // The deadline has passed, so the entry is removed as the ring goes through.
        m_ringMutedUntil.remove(chatId);
    }
    const bool group = isGroupChat(chatId);
    if (m_privacy.value(QStringLiteral("groupCalls")) == QLatin1String("nobody") && group)
        return;
    // Only a direct caller is told "busy"; a group ring is ignored without an answer.
    if (m_call && m_call->phase != QLatin1String("ended")) {
        if (!group) {
            if (auto *backend = m_ctx.backend())
                m_ctx.bg(QStringLiteral("ring"), backend->ring(chatId, QStringLiteral("busy"), mode));
        }
        return;
    }
    IncomingRing ring;
    ring.chatId = chatId;
    ring.joinChatId = joinChatId;
    ring.mode = mode.isEmpty() ? QStringLiteral("audio") : mode;
    ring.callerId = callerId;
    // The name is the first non-empty one of signal, chat and cached user card. For avatar and
    // initials the order is reversed: non-empty values of the card replace those of the chat.
    QString name = callerName;
    if (const model::Chat *c = m_chats.find(chatId)) {
        ring.avatar = c->av;
        ring.initials = c->txt;
        if (name.isEmpty())
            name = c->name;
    }
    if (!callerId.isEmpty()) {
        const auto &cache = m_chats.userCache();
        if (const auto card = cache.constFind(callerId); card != cache.cend()) {
            if (name.isEmpty())
                name = card->name;
            if (!card->initials.isEmpty())
                ring.initials = card->initials;
            if (!card->avatar.isEmpty())
                ring.avatar = card->avatar;
        }
    }
    ring.callerName = name;
    m_incoming = ring;
    if (!m_ctx.appForeground()) {
        if (auto *notifier = m_ctx.notifier()) {
            notifier->show(name.isEmpty() ? l10n::tr(QStringLiteral("Входящий звонок")) : name,
                ring.mode == QLatin1String("video") ? l10n::tr(QStringLiteral("Входящий видеозвонок"))
                                                    : l10n::tr(QStringLiteral("Входящий звонок")),
                chatId, QStringLiteral("calls"));
        }
    }
    // Cleared first, because without a window service no result would overwrite the value of an
    // earlier ring.
    m_incomingWindowShown = false;
    if (auto *windows = m_ctx.windows())
        m_incomingWindowShown = windows->presentIncoming(chatId, name, ring.mode);
    if (auto *sounds = m_ctx.sounds())
        sounds->startIncomingRing();
    armIncomingTimeout(chatId);
    emit incomingChanged();
}

void CallSignals::presentIncomingFor(const QString &chatId)
{
    if (!incomingFor(chatId))
        return;
    // Uses the ring's own chat id, since the given one may be the chat to join.
    if (auto *windows = m_ctx.windows())
        m_incomingWindowShown = windows->presentIncoming(m_incoming->chatId, m_incoming->callerName, m_incoming->mode);
}

std::vector<model::Person> CallSignals::callInviteCandidates() const
{
    std::vector<model::Person> out;
    if (!m_call)
        return out;
    // "me" is the id addCallParticipants gives the local user, so both methods must use the same
    // word.
    QSet<QString> taken{m_call->chatId, QStringLiteral("me")};
    for (const auto &p : m_call->participants)
        taken.insert(p.id);
    const QString savedId = m_chats.savedChatId();
    for (const auto &c : m_chats.chats()) {
        if (c.group || c.bot || c.saved || (!savedId.isEmpty() && c.id == savedId))
            continue;
        // A person can be listed by chat id or by user id, so both are compared. An empty peerId
        // is not looked up.
        if (taken.contains(c.id) || (!c.peerId.isEmpty() && taken.contains(c.peerId)))
            continue;
        out.push_back({c.id, c.name, c.av, c.txt, c.status});
    }
    return out;
}

void CallSignals::addCallParticipants(const QStringList &chatIds)
{
    if (!m_call || chatIds.isEmpty())
        return;
    auto has = [&](const QString &id) {
        return std::any_of(m_call->participants.begin(), m_call->participants.end(),
            [&](const model::Participant &p) { return p.id == id; });
    };
    // A direct call may have no participant list yet. Its two sides are added first: inviting "b"
    // into a call with "a" gives "a", "me", "b".
    if (m_call->participants.isEmpty()) {
        m_call->participants.push_back({m_call->chatId, QString(), true, false});
        m_call->participants.push_back({QStringLiteral("me"), QString(), true, false});
    }
    // The list is searched again for each id, so an id given twice is added once.
    for (const auto &id : chatIds) {
        if (!has(id))
            m_call->participants.push_back({id, QString(), true, false});
    }
    // From here on a "cancel", "busy" or "decline" from the call's chat no longer ends the call.
    m_call->group = true;
    m_callInviteOpen = false;
    emit callChanged();
    const QString mode = m_call->video ? QStringLiteral("video") : QStringLiteral("audio");
    for (const auto &id : chatIds) {
        // The invited side reads the call's chat out of this kind: "invite:a" makes "a" its
        // joinChatId.
        if (auto *backend = m_ctx.backend())
            m_ctx.bg(QStringLiteral("ring"), backend->ring(id, QStringLiteral("invite:") + m_call->chatId, mode));
    }
}

void CallSignals::openCallInvite()
{
    if (!m_call)
        return;
    m_callInviteOpen = true;
    emit callChanged();
}

void CallSignals::closeCallInvite()
{
    m_callInviteOpen = false;
    emit callChanged();
}

void CallSignals::minimizeCallOverlay()
{
    m_callMinimized = true;
    emit callChanged();
}

void CallSignals::focusCall()
{
    if (m_call) {
        if (auto *windows = m_ctx.windows())
            windows->focusCall();
    }
}

// Stops the timer only and emits nothing, whereas clearSession also empties the state.
void CallSignals::dispose()
{
    m_incomingTimer.cancel();
}

// The signals come after the last reset, so a listener finds both ring and call gone. The mutes go
// too, while m_privacy is kept.
void CallSignals::clearSession()
{
    m_incomingTimer.cancel();
    m_incoming.reset();
    m_ringMutedUntil.clear();
    m_incomingWindowShown = false;
    m_call.reset();
    m_callInviteOpen = false;
    m_callMinimized = false;
    emit incomingChanged();
    emit callChanged();
}

} // namespace state
