#include "state/calls/CallSignals.h"

#include "l10n/L10n.h"
#include "state/StateContext.h"
#include "state/calls/CallErrors.h"
#include "state/stores/ChatStore.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCallSignals, "app.state.calls")

namespace state {

CallSignals::CallSignals(StateContext &ctx, ChatStore &chats, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
{
    connect(&m_chats, &ChatStore::peopleUpdated, this, &CallSignals::publishAdmin);
}

bool CallSignals::isGroupChat(const QString &chatId) const
{
    const model::Chat *c = m_chats.find(chatId);
    return c && c->group;
}

bool CallSignals::incomingFor(const QString &chatId) const
{
    return m_incoming && (m_incoming->chatId == chatId || m_incoming->joinChatId == chatId);
}

void CallSignals::muteRingFor(const QString &chatId, qint64 ms)
{
    m_ringMutedUntil.insert(chatId, m_ctx.nowMs() + ms);
}

void CallSignals::clearIncomingRing()
{
    m_incomingTimer.cancel();
    if (m_incoming) {
        if (auto *notifier = m_ctx.notifier())
            notifier->cancel(m_incoming->chatId);
    }
    m_incoming.reset();
    m_incomingWindowShown = false;
    closeIncomingWindow();
    stopRingSound();
    emit incomingChanged();
}

void CallSignals::setCallPorts(CallWindowPort *window, CallSoundPort *sounds, IncomingWindowPort *incoming)
{
    m_window = window;
    m_windowAdmin.reset();
    m_callSounds = sounds;
    m_incomingWindow = incoming;
}

void CallSignals::closeIncomingWindow()
{
    if (m_incomingWindow)
        m_incomingWindow->close();
    else if (auto *windows = m_ctx.windows())
        windows->closeIncoming();
}

void CallSignals::presentIncoming()
{
    if (!m_incoming)
        return;
    m_incomingWindowShown = false;
    if (m_incomingWindow) {
        QPointer<CallSignals> self(this);
        const QString chatId = m_incoming->chatId;
        // Until the window is confirmed the in-window banner stands in.
        m_incomingWindow->show(*m_incoming, m_accent ? m_accent() : 0xFF7C5CFFu, [self, chatId](bool shown) {
            if (!self || !self->m_incoming || self->m_incoming->chatId != chatId)
                return;
            self->m_incomingWindowShown = shown;
            emit self->incomingChanged();
        });
    } else if (auto *windows = m_ctx.windows()) {
        m_incomingWindowShown = windows->presentIncoming(m_incoming->chatId, m_incoming->callerName, m_incoming->mode);
    }
}

void CallSignals::startIncomingSound()
{
    if (m_callSounds)
        m_callSounds->startIncomingRing();
    else if (auto *sounds = m_ctx.sounds())
        sounds->startIncomingRing();
}

void CallSignals::stopRingSound()
{
    if (m_callSounds)
        m_callSounds->stopRing();
    else if (auto *sounds = m_ctx.sounds())
        sounds->stopIncomingRing();
}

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
        if (!m_incoming || m_incoming->chatId != chatId)
            return;
        muteRingFor(chatId, 4000);
        clearIncomingRing();
    });
}

void CallSignals::setCall(std::optional<model::CallState> call)
{
    m_call = std::move(call);
    emit callChanged();
    publishSpeaking();
}

void CallSignals::publishSpeaking()
{
    const bool speaking = m_call
        && std::any_of(m_call->participants.cbegin(), m_call->participants.cend(),
            [](const model::Participant &p) { return p.speaking; });
    if (speaking != m_callSpeaking) {
        m_callSpeaking = speaking;
        emit callSpeakingChanged();
    }
}

QString CallSignals::callChatName() const
{
    const model::Chat *chat = m_call ? m_chats.find(m_call->chatId) : nullptr;
    return chat ? chat->name : QString();
}

QString CallSignals::incomingInitials() const
{
    if (!m_incoming)
        return QString();
    if (!m_incoming->initials.isEmpty())
        return m_incoming->initials;
    if (!m_incoming->callerName.isEmpty())
        return m_incoming->callerName.left(1).toUpper();
    return QStringLiteral("?");
}

void CallSignals::clearCallTimers()
{
    for (auto &timer : m_callTimers)
        timer.cancel();
    m_callTimers.clear();
}

void CallSignals::publishCallSec(qint64 sec)
{
    sec = std::max<qint64>(sec, 0);
    if (m_call)
        m_call->sec = sec;
    if (sec != m_callSeconds) {
        m_callSeconds = sec;
        emit callSecondsChanged();
    }
}

QString CallSignals::mirrorSignature(const model::CallState &call)
{
    const QChar one(0x0001);
    const QChar two(0x0002);
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    QStringList parts;
    for (const auto &p : call.participants)
        parts << p.id + two + flag(p.mic) + two + p.name;
    return call.phase + one + flag(call.muted) + one + parts.join(one);
}

bool CallSignals::amChatAdmin(const QString &chatId) const
{
    const auto &states = m_chats.adminStates();
    const auto it = states.constFind(chatId);
    return it != states.cend() && (it->myRole == QLatin1String("owner") || it->myRole == QLatin1String("admin"));
}

void CallSignals::startCall(const QString &chatId, bool video, bool announce)
{
    const model::Chat *chat = m_chats.find(chatId);
    if (chat) {
        if (chat->saved || m_chats.isSaved(chatId)) {
            m_ctx.showToast(l10n::tr(QStringLiteral("Нельзя позвонить в Избранное")));
            return;
        }
        if (chat->kind == QLatin1String("channel")) {
            m_ctx.showToast(l10n::tr(QStringLiteral("В канале нет звонков")));
            return;
        }
        if (chat->callsDisabled) {
            m_ctx.showToast(l10n::tr(QStringLiteral("Звонки отключены в этой группе")));
            return;
        }
    }
    clearCallTimers();
    m_callEnding = false;
    const bool group = chat && chat->group;
    const quint64 generation = ++m_callGeneration;
    model::CallState call;
    call.chatId = chatId;
    call.video = video;
    call.phase = QStringLiteral("outgoing");
    call.group = group;
    m_call = call;
    m_callInviteOpen = false;
    m_callMinimized = false;
    if (announce) {
        auto running = announceCall(chatId, video, group, generation);
        Q_UNUSED(running);
    }
    publishCallSec(0);
    openCallWindow(chatId, video, group, announce ? group : true);
    emit callChanged();
}

QCoro::Task<void> CallSignals::announceCall(QString chatId, bool video, bool group, quint64 generation)
{
    const QString mode = video ? QStringLiteral("video") : QStringLiteral("audio");
    QPointer<CallSignals> self(this);
    if (auto *backend = m_ctx.backend()) {
        const services::VoidResult sent = co_await backend->ring(chatId, QStringLiteral("ring"), mode);
        if (!self || sent.isClosed())
            co_return;
        if (!sent.ok()) {
            m_ctx.showToast(friendlyCallError(sent));
            if (m_call && generation == m_callGeneration && m_call->chatId == chatId
                && m_call->phase == QLatin1String("outgoing")) {
                m_call->phase = QStringLiteral("ended");
                endCall();
            }
            co_return;
        }
    }
    if (group || generation != m_callGeneration)
        co_return;
    m_callTimers.push_back(m_ctx.clock().after(kNoAnswerMs, this, [this, chatId, mode, generation] {
        if (!m_call || generation != m_callGeneration || m_call->chatId != chatId
            || m_call->phase != QLatin1String("outgoing"))
            return;
        if (auto *backend = m_ctx.backend())
            m_ctx.bg(QStringLiteral("ring"), backend->ring(chatId, QStringLiteral("timeout"), mode));
        m_ctx.showToast(l10n::tr(QStringLiteral("Не отвечает")));
        m_call->phase = QStringLiteral("ended");
        endCall();
    }));
}

void CallSignals::openCallWindow(const QString &chatId, bool video, bool group, bool publishMic)
{
    const model::Chat *found = m_chats.find(chatId);
    const model::Chat chat = found ? *found : m_chats.activeChat();
    CallWindowRequest request;
    request.chatId = chatId;
    request.chatName = chat.name;
    request.initials = chat.txt;
    request.avatar = chat.av;
    request.avatarUrl = chat.avatarUrl;
    const QString me = m_ctx.myUserId();
    request.selfId = me.isEmpty() ? QStringLiteral("me") : me;
    request.selfName = m_ctx.account() ? m_ctx.account()->userName() : QString();
    request.video = video;
    request.group = group;
    request.admin = group && amChatAdmin(chatId);
    request.accent = m_accent ? m_accent() : 0xFF7C5CFFu;
    request.lobby = group;
    request.publishMic = publishMic;
    m_windowAdmin.reset();
    if (m_window) {
        m_window->open(request, m_sessionToken ? m_sessionToken() : QString());
        if (group)
            m_windowAdmin = request.admin;
    }
    if (!group && !publishMic && m_callSounds)
        m_callSounds->startOutgoingRing();
    // An owner who answers a ring may never have opened the chat: its admin state loads now, and the window
    // learns the right when it arrives.
    if (group && found && m_chats.wantsAdminState(*found))
        emit adminStateWanted(chatId);
}

void CallSignals::publishAdmin()
{
    if (!m_windowAdmin || !m_window || !m_call || m_callEnding)
        return;
    const bool admin = amChatAdmin(m_call->chatId);
    if (admin == *m_windowAdmin)
        return;
    m_windowAdmin = admin;
    m_window->admin(m_call->chatId, admin);
}

void CallSignals::onCallWindowState(const CallWindowReport &report)
{
    if (!m_call || report.chatId != m_call->chatId)
        return;
    const QString before = mirrorSignature(*m_call);
    qint64 sec = report.sec;
    if (report.connected) {
        const qint64 now = m_ctx.nowMs();
        if (m_call->connectedAt == 0)
            m_call->connectedAt = now - report.sec * 1000;
        sec = (now - m_call->connectedAt) / 1000;
    }
    publishCallSec(sec);
    m_call->muted = report.muted;
    const QString me = m_ctx.myUserId();
    QList<model::Participant> parts;
    bool someoneElse = false;
    for (model::Participant p : report.parts) {
        if (!me.isEmpty() && p.id == me)
            p.id = QStringLiteral("me");
        someoneElse = someoneElse || p.id != QLatin1String("me");
        parts << p;
    }
    m_call->participants = parts;
    if (report.connected && m_call->phase == QLatin1String("outgoing") && (m_call->group || someoneElse)) {
        m_call->phase = QStringLiteral("active");
        stopRingSound();
    }
    if (mirrorSignature(*m_call) != before)
        emit callChanged();
    publishSpeaking();
}

void CallSignals::onCallWindowEnded(const QString &chatId, qint64 sec, const QString &)
{
    if (!m_call || chatId != m_call->chatId)
        return;
    m_call->sec = sec;
    finalizeCall();
}

void CallSignals::endCall()
{
    if (!m_call || m_callEnding)
        return;
    m_callEnding = true;
    if (m_window) {
        m_window->end();
        m_window->close();
    }
    finalizeCall();
}

void CallSignals::finalizeCall()
{
    if (!m_call)
        return;
    m_callEnding = true;
    m_windowAdmin.reset();
    clearCallTimers();
    m_callInviteOpen = false;
    const QString mode = m_call->video ? QStringLiteral("video") : QStringLiteral("audio");
    QString kind;
    if (m_call->phase == QLatin1String("outgoing"))
        kind = QStringLiteral("cancel");
    else if (m_call->phase == QLatin1String("active"))
        kind = QStringLiteral("end");
    if (!kind.isEmpty()) {
        if (auto *backend = m_ctx.backend())
            m_ctx.bg(QStringLiteral("ring"), backend->ring(m_call->chatId, kind, mode));
    }
    if (m_callSounds)
        m_callSounds->playEnd();
    else if (auto *sounds = m_ctx.sounds())
        sounds->stopIncomingRing();
    m_call->phase = QStringLiteral("ended");
    emit callChanged();
    const quint64 generation = m_callGeneration;
    // The ended call stays visible for a moment; a call started meanwhile is left alone.
    m_callTimers.push_back(m_ctx.clock().after(kEndedVisibleMs, this, [this, generation] {
        if (!m_call || generation != m_callGeneration)
            return;
        m_call.reset();
        m_callMinimized = false;
        publishCallSec(0);
        emit callChanged();
        publishSpeaking();
    }));
}

void CallSignals::acceptIncoming(const QString &chatId, int video)
{
    if (!m_incoming)
        return;
    const IncomingRing ring = *m_incoming;
    const QString target = ring.joinChatId.isEmpty() ? ring.chatId : ring.joinChatId;
    if (!chatId.isEmpty() && chatId != ring.chatId && chatId != target)
        return;
    muteRingFor(ring.chatId, 20000);
    clearIncomingRing();
    if (m_call && m_call->chatId != target)
        endCall();
    if (auto *backend = m_ctx.backend())
        m_ctx.bg(QStringLiteral("ring"), backend->ring(ring.chatId, QStringLiteral("accept"), ring.mode));
    startCall(target, video < 0 ? ring.mode == QLatin1String("video") : video != 0, false);
}

void CallSignals::declineIncoming(const QString &chatId)
{
    if (!m_incoming)
        return;
    const IncomingRing ring = *m_incoming;
    if (!chatId.isEmpty() && chatId != ring.chatId)
        return;
    muteRingFor(ring.chatId, 4000);
    clearIncomingRing();
    if (auto *backend = m_ctx.backend())
        m_ctx.bg(QStringLiteral("ring"), backend->ring(ring.chatId, QStringLiteral("decline"), ring.mode));
}

void CallSignals::onAppResumed()
{
    if (!m_incoming)
        return;
    presentIncomingFor(m_incoming->chatId);
    emit incomingChanged();
}

void CallSignals::onRemoteRing(const QString &chatId, const QString &kindText, const QString &mode,
    const QString &callerName, const QString &callerId)
{
    QString joinChatId = chatId;
    QString kind = kindText;
    if (kindText.startsWith(QLatin1String("invite:")) && kindText.size() > 7) {
        joinChatId = kindText.mid(7);
        kind = QStringLiteral("invite");
    }
    const bool own = !callerId.isEmpty() && callerId == m_ctx.myUserId();
    const bool callHere = m_call && m_call->chatId == chatId;

    if (kind == QLatin1String("cancel") || kind == QLatin1String("timeout") || kind == QLatin1String("end")) {
        dismissIncomingFor(chatId);
        if (callHere && m_call->phase != QLatin1String("ended") && !m_call->group) {
            m_call->phase = QStringLiteral("ended");
            endCall();
        }
        return;
    }
    if (kind == QLatin1String("busy") || kind == QLatin1String("decline")) {
        if (!own && isGroupChat(chatId))
            return;
        dismissIncomingFor(chatId);
        if (callHere && m_call->phase == QLatin1String("outgoing") && !m_call->group) {
            const bool busy = kind == QLatin1String("busy");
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
        dismissIncomingFor(chatId, 20000);
        return;
    }
    if (kind != QLatin1String("ring") && kind != QLatin1String("invite"))
        return;
    if (own)
        return;
    if (m_call && (m_call->chatId == chatId || m_call->chatId == joinChatId))
        return;
    if (m_incoming && m_incoming->chatId == chatId)
        return;
    if (const auto muted = m_ringMutedUntil.constFind(chatId); muted != m_ringMutedUntil.cend()) {
        if (m_ctx.nowMs() < *muted)
            return;
        m_ringMutedUntil.remove(chatId);
    }
    const bool group = isGroupChat(chatId);
    if (m_privacy.value(QStringLiteral("groupCalls")) == QLatin1String("nobody") && group)
        return;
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
    presentIncoming();
    startIncomingSound();
    armIncomingTimeout(chatId);
    emit incomingChanged();
}

void CallSignals::presentIncomingFor(const QString &chatId)
{
    if (!incomingFor(chatId))
        return;
    presentIncoming();
}

std::vector<model::Person> CallSignals::callInviteCandidates() const
{
    std::vector<model::Person> out;
    if (!m_call)
        return out;
    QSet<QString> taken{m_call->chatId, QStringLiteral("me")};
    for (const auto &p : m_call->participants)
        taken.insert(p.id);
    const QString savedId = m_chats.savedChatId();
    for (const auto &c : m_chats.chats()) {
        // Only direct chats: a channel or a guild channel may come without the group flag, but always with
        // its kind.
        if (c.group || !c.kind.isEmpty() || c.bot || c.saved || (!savedId.isEmpty() && c.id == savedId))
            continue;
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
    if (m_call->participants.isEmpty()) {
        m_call->participants.push_back({m_call->chatId, QString(), true, false});
        m_call->participants.push_back({QStringLiteral("me"), QString(), true, false});
    }
    for (const auto &id : chatIds) {
        if (!has(id))
            m_call->participants.push_back({id, QString(), true, false});
    }
    m_call->group = true;
    m_callInviteOpen = false;
    emit callChanged();
    const QString mode = m_call->video ? QStringLiteral("video") : QStringLiteral("audio");
    for (const auto &id : chatIds) {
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

void CallSignals::dispose()
{
    m_incomingTimer.cancel();
    clearCallTimers();
}

void CallSignals::clearSession()
{
    m_incomingTimer.cancel();
    m_incoming.reset();
    m_ringMutedUntil.clear();
    m_incomingWindowShown = false;
    clearCallTimers();
    ++m_callGeneration;
    m_call.reset();
    m_callEnding = false;
    m_windowAdmin.reset();
    m_callInviteOpen = false;
    m_callMinimized = false;
    publishCallSec(0);
    emit incomingChanged();
    emit callChanged();
}

} // namespace state
