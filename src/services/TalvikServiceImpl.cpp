#include "services/TalvikServiceImpl.h"

#include "crypto/E2eeMessageCache.h"
#include "crypto/E2eeService.h"
#include "crypto/PreKeyBundle.h"
#include "services/E2eeHooks.h"
#include "services/ServerSession.h"
#include "services/ServiceCore.h"
#include "services/WireMapping.h"
#include "services/storage/PrefsStore.h"

#include <QPointer>
#include <grpcpp/channel.h>

namespace services {

struct TalvikServiceImpl::Stream
{
    std::unique_ptr<gen::StreamCall> call;
};

TalvikServiceImpl::TalvikServiceImpl(TokenProvider tokenProvider, TalvikCallbacks callbacks,
    std::shared_ptr<grpc::ChannelInterface> channel, QObject *parent)
    : QObject(parent)
{
    ServerSession::Options options;
    options.tokenProvider = std::move(tokenProvider);
    options.callbacks = std::move(callbacks);
    options.channel = std::move(channel);
    options.prefs = &PrefsStore::instance(); // the window's top hands the process's store down
    options.dispatch = [this](const wire::Envelope &envelope) { onEnvelope(envelope); };
    m_session = std::make_unique<ServerSession>(std::move(options));
    m_corePtr = &m_session->core();
    m_e2ee = &m_session->opener();

    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(kReconnectDelayMs);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, &TalvikServiceImpl::connect);
}

TalvikServiceImpl::~TalvikServiceImpl()
{
    m_stream.reset(); // cancels the call before the session's stubs go
    m_e2ee = nullptr;
    m_corePtr = nullptr;
    m_session.reset();
}

ServiceCore &TalvikServiceImpl::core()
{
    return *m_corePtr;
}

const QString &TalvikServiceImpl::clientId() const
{
    return m_session->clientId();
}

QString TalvikServiceImpl::myUserId() const
{
    return m_session->myUserId();
}

void TalvikServiceImpl::setMyUserId(const QString &id)
{
    m_session->setMyUserId(id);
}

bool TalvikServiceImpl::isSubscribed() const
{
    return m_stream && m_stream->call;
}

bool TalvikServiceImpl::reconnectPending() const
{
    return m_reconnectTimer.isActive();
}

void TalvikServiceImpl::connect()
{
    if (m_connecting || isSubscribed())
        return;
    ServiceCore &core = *m_corePtr;
    const QString token = core.tokenProvider ? core.tokenProvider() : QString();
    if (token.isEmpty())
        return;
    m_connecting = true;
    try {
        wire::SubscribeRequest request;
        request.set_client_id(core.clientId.toStdString());
        QPointer<TalvikServiceImpl> self(this);
        auto stream = std::make_unique<Stream>();
        stream->call = core.chat->subscribe(
            request,
            [self](const wire::Envelope &envelope) {
                if (self)
                    self->handleItem(envelope);
            },
            [self](const grpc::Status &status) {
                if (!self)
                    return;
                if (status.ok())
                    self->scheduleReconnect(QStringLiteral("stream closed"));
                else
                    self->scheduleReconnect(ServiceError::fromStatus(status).text(),
                        static_cast<int>(status.error_code()), wireText(status.error_message()));
            });
        m_stream = std::move(stream);
        ServiceCore::logLine(QStringLiteral("[TalvikService] subscribed (gRPC) as ") + core.clientId);
        const bool again = m_subscribedBefore;
        m_subscribedBefore = true;
        if (again && core.callbacks.onReconnect)
            core.callbacks.onReconnect();
    } catch (const std::exception &e) {
        m_connecting = false;
        scheduleReconnect(errorText(e));
        return;
    }
    m_connecting = false;
}

void TalvikServiceImpl::reconnect()
{
    m_reconnectTimer.stop();
    m_stream.reset(); // cancels the call; its callbacks no longer run
    connect();
}

void TalvikServiceImpl::scheduleReconnect(const QString &error, int code, const QString &message)
{
    m_stream.reset();
    if (m_reconnectTimer.isActive())
        return;
    ServiceCore &core = *m_corePtr;
    if (code == 16) {
        const QString token = core.tokenProvider ? core.tokenProvider() : QString();
        if (token.isEmpty())
            return; // signed out: stays closed until something connects again
    }
    if (isPermanentBanError(code, message)) {
        if (core.callbacks.onPermanentBan)
            core.callbacks.onPermanentBan();
        return;
    }
    ServiceCore::logLine(
        QStringLiteral("[TalvikService] offline (") + error + QStringLiteral(") \u2014 retrying in 3s"));
    m_reconnectTimer.start();
}

void TalvikServiceImpl::handleItem(const wire::Envelope &envelope)
{
    if (m_e2ee->handleItem(envelope))
        return; // dispatched once its texts are opened
    onEnvelope(envelope);
}

E2eeHooks &TalvikServiceImpl::e2eeHooks()
{
    return *m_e2ee;
}

void TalvikServiceImpl::setOnIdentityChanged(std::function<void(const QString &userId)> hook)
{
    m_e2ee->setIdentityChangedHook(std::move(hook));
}

crypto::E2eeService &TalvikServiceImpl::e2ee()
{
    return m_e2ee->e2ee();
}

QCoro::Task<bool> TalvikServiceImpl::e2eeActiveFor(QString chatId)
{
    return m_e2ee->e2eeActiveFor(std::move(chatId));
}

void TalvikServiceImpl::setE2eeAccountKey(QString password, QString userId)
{
    m_e2ee->setE2eeAccountKey(std::move(password), std::move(userId));
}

QCoro::Task<void> TalvikServiceImpl::publishE2eeKeys()
{
    return m_e2ee->publishE2eeKeys();
}

QCoro::Task<std::optional<crypto::PreKeyBundle>> TalvikServiceImpl::fetchPreKeyBundle(QString userId)
{
    return m_e2ee->fetchPreKeyBundle(std::move(userId));
}

void TalvikServiceImpl::onEnvelope(const wire::Envelope &e)
{
    const TalvikCallbacks &cb = m_corePtr->callbacks;
    const QString chatId = wireText(e.chat_id());
    const std::string &type = e.type();
    try {
        if (type == "typing") {
            if (cb.onTyping)
                cb.onTyping(
                    chatId, wireText(e.typing_user()), wireText(e.typing_user_id()), wireText(e.typing_action()));
        } else if (type == "draft") {
            if (cb.onDraft)
                cb.onDraft(chatId, wireText(e.draft()));
        } else if (type == "comments") {
            if (cb.onComments)
                cb.onComments(chatId, wireText(e.comment_post_id()), e.comment_count());
        } else if (type == "read") {
            if (cb.onRead)
                cb.onRead(chatId, wireText(e.read_user_id()), e.read_seq(), e.read_count());
        } else if (type == "delete") {
            if (cb.onDelete)
                cb.onDelete(chatId, wireText(e.message_id()));
        } else if (type == "mod_hide") {
            if (cb.onModHide)
                cb.onModHide(chatId, wireText(e.message_id()));
        } else if (type == "edit") {
            if (cb.onEdit)
                cb.onEdit(chatId, wireText(e.message_id()), wireText(e.edit_text()));
        } else if (type == "react") {
            std::vector<model::Reaction> reactions;
            reactions.reserve(std::size_t(e.reacts_size()));
            for (const auto &r : e.reacts())
                reactions.push_back(reactionFromWire(r));
            if (cb.onReact)
                cb.onReact(chatId, wireText(e.message_id()), std::move(reactions), wireText(e.typing_user()));
        } else if (type == "poll") {
            if (e.has_poll() && cb.onPoll)
                cb.onPoll(chatId, wireText(e.message_id()), pollFromWire(e.poll()));
        } else if (type == "presence") {
            if (cb.onPresence)
                cb.onPresence(wireText(e.presence_user_id()), e.presence_online());
        } else if (type == "activity") {
            if (cb.onActivity)
                cb.onActivity(wireText(e.activity_user_id()), activityFromWire(e.activity()));
        } else if (type == "pin") {
            if (cb.onPinned)
                cb.onPinned(chatId, wireText(e.message_id()));
        } else if (type == "unpin") {
            if (cb.onPinned)
                cb.onPinned(chatId, QString());
        } else if (type == "moderation") {
            if (cb.onModeration)
                cb.onModeration(chatId, wireText(e.target_user_id()), wireText(e.mod_action()));
        } else if (type == "staff_report") {
            if (cb.onStaffReport)
                cb.onStaffReport();
        } else if (type == "staff_notice") {
            if (cb.onStaffNotice)
                cb.onStaffNotice();
        } else if (type == "staff_queue") {
            if (cb.onStaffQueue)
                cb.onStaffQueue(e.read_seq());
        } else if (type == "guild") {
            if (cb.onGuildEvent)
                cb.onGuildEvent(wireText(e.guild_id()), wireText(e.guild_event()));
        } else if (type == "voice") {
            if (e.has_voice_state() && cb.onVoiceState)
                cb.onVoiceState(voiceStateFromWire(e.voice_state()));
        } else if (type == "ring") {
            if (cb.onRing)
                cb.onRing(chatId, wireText(e.call_kind()), wireText(e.call_mode()), wireText(e.caller_name()),
                    wireText(e.caller_id()));
        } else if (e.has_message()) {
            if (cb.onMessage)
                cb.onMessage(chatId, messageFromWire(e.message()));
        }
    } catch (const std::exception &error) {
        ServiceCore::logLine(QStringLiteral("[TalvikService] dropped malformed envelope: ") + errorText(error));
    } catch (...) {
        ServiceCore::logLine(QStringLiteral("[TalvikService] dropped malformed envelope: unknown error"));
    }
}

} // namespace services
