#include "services/TalvikServiceImpl.h"

#include "crypto/E2eeMessageCache.h"
#include "crypto/E2eeService.h"
#include "crypto/PreKeyBundle.h"
#include "services/E2eeHooks.h"
#include "services/GrpcChannel.h"
#include "services/ServiceCore.h"
#include "services/WireMapping.h"
#include "services/e2ee/E2eeDirectoryHttp.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <grpcpp/channel.h>

namespace services {

struct TalvikServiceImpl::Stream
{
    std::unique_ptr<gen::StreamCall> call;
};

ServiceCoreHolder::ServiceCoreHolder()
    : m_corePtr(std::make_unique<ServiceCore>())
{ }

ServiceCoreHolder::~ServiceCoreHolder() = default;

TalvikServiceImpl::TalvikServiceImpl(TokenProvider tokenProvider, TalvikCallbacks callbacks,
    std::shared_ptr<grpc::ChannelInterface> channel, QObject *parent)
    : QObject(parent)
    , ChatOperations(*m_corePtr)
    , AdminOperations(*m_corePtr)
    , GuildOperations(*m_corePtr)
{
    ServiceCore &core = *m_corePtr;
    if (!channel)
        channel = grpcChannel();
    core.tokenProvider = std::move(tokenProvider);
    core.callbacks = std::move(callbacks);
    core.clientId = genClientId();
    // Each stub has its own interceptor on the same token provider.
    core.chat = std::make_unique<gen::ChatServiceClient>(channel, gen::CallOptions{},
        gen::ServiceClient::Interceptors{std::make_shared<AuthInterceptor>(core.tokenProvider)});
    core.guild = std::make_unique<gen::GuildServiceClient>(channel, gen::CallOptions{},
        gen::ServiceClient::Interceptors{std::make_shared<AuthInterceptor>(core.tokenProvider)});

    // The device directory speaks HTTPS to the same host with the same bearer token.
    m_network = std::make_unique<QNetworkAccessManager>();
    m_directory = std::make_unique<E2eeDirectoryHttp>(
        *m_network, [provider = core.tokenProvider]() -> QCoro::Task<std::optional<QString>> {
            const QString token = provider ? provider() : QString();
            co_return token.isEmpty() ? std::nullopt : std::optional<QString>(token);
        });
    E2eeHooks::Options options;
    options.listDevices
        = [directory = m_directory.get()](QString userId) { return directory->listDevices(std::move(userId)); };
    m_e2ee = std::make_unique<E2eeHooks>(
        core, [this](const wire::Envelope &envelope) { onEnvelope(envelope); }, std::move(options));
    core.decryptList
        = [hooks = m_e2ee.get()](std::vector<model::Message> *messages) { return hooks->decryptList(messages); };

    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(kReconnectDelayMs);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, &TalvikServiceImpl::connect);
}

TalvikServiceImpl::~TalvikServiceImpl()
{
    m_corePtr->decryptList = nullptr;
    m_e2ee.reset(); // before the directory it lists devices through
}

QString TalvikServiceImpl::genClientId()
{
    const qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    const quint32 random = QRandomGenerator::global()->bounded(2147483647u);
    return QString::number(micros, 16) + QLatin1Char('-') + QString::number(random, 16);
}

const QString &TalvikServiceImpl::clientId() const
{
    return m_corePtr->clientId;
}

QString TalvikServiceImpl::myUserId() const
{
    return m_corePtr->myUserId;
}

void TalvikServiceImpl::setMyUserId(const QString &id)
{
    m_corePtr->myUserId = id;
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

QCoro::Task<std::optional<QString>> TalvikServiceImpl::openedText(QString messageId, QString ciphertext)
{
    return m_e2ee->messageCache().get(std::move(messageId), std::move(ciphertext));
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
