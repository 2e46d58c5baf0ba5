#include "services/TalvikServiceImpl.h"

#include "crypto/E2eeMessageCache.h"
#include "crypto/E2eeService.h"
#include "crypto/PreKeyBundle.h"
#include "services/E2eeHooks.h"
#include "services/GrpcChannel.h"
#include "services/LivePipeline.h"
#include "services/LiveStream.h"
#include "services/ServiceCore.h"
#include "services/e2ee/E2eeDirectoryHttp.h"
#include "util/Clock.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <grpcpp/channel.h>

namespace services {

namespace {

class NoSink final : public LiveEventSink
{
public:
    void onEvent(const LiveEvent &) override { }
};

} // namespace

ServiceCoreHolder::ServiceCoreHolder()
    : m_corePtr(std::make_unique<ServiceCore>())
{ }

ServiceCoreHolder::~ServiceCoreHolder() = default;

TalvikServiceImpl::TalvikServiceImpl(TokenProvider tokenProvider, TalvikCallbacks callbacks,
    std::shared_ptr<grpc::ChannelInterface> channel, QObject *parent, util::Clock *clock)
    : QObject(parent)
    , ChatOperations(*m_corePtr)
    , AdminOperations(*m_corePtr)
    , GuildOperations(*m_corePtr)
{
    ServiceCore &core = *m_corePtr;
    if (!channel)
        channel = grpcChannel();
    core.tokenProvider = std::move(tokenProvider);
    if (!callbacks.events)
        m_noSink = std::make_unique<NoSink>();
    LiveEventSink &sink = callbacks.events ? *callbacks.events : *m_noSink;
    if (!callbacks.onSlowmode)
        callbacks.onSlowmode = [to = &sink](QString chatId, int seconds) {
            to->onEvent(SlowModeEvent{chatId, seconds});
        };
    if (!callbacks.onWriteBanned)
        callbacks.onWriteBanned = [to = &sink] { to->onEvent(WriteBannedEvent{}); };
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
    options.clock = clock;
    options.onTextsOpenable = [this] {
        if (m_pipeline)
            m_pipeline->post(TextsOpenableEvent{});
    };
    m_e2ee = std::make_unique<E2eeHooks>(core, std::move(options));
    core.decryptList
        = [hooks = m_e2ee.get()](std::vector<model::Message> *messages) { return hooks->decryptList(messages); };

    // Envelopes: stream → pipeline (opened in order by the hooks, mapped to events) → the sink.
    m_pipeline = std::make_unique<LivePipeline>(sink, m_e2ee.get());
    m_stream = std::make_unique<LiveStream>(
        *core.chat, core.tokenProvider, core.clientId, *m_pipeline, clock ? *clock : util::Clock::system());
}

TalvikServiceImpl::~TalvikServiceImpl()
{
    m_stream.reset(); // no envelope arrives any more
    m_pipeline.reset(); // nothing is delivered any more, whatever the hooks still finish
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
    return m_stream->isSubscribed();
}

bool TalvikServiceImpl::reconnectPending() const
{
    return m_stream->reconnectPending();
}

void TalvikServiceImpl::connect()
{
    m_stream->connect();
}

void TalvikServiceImpl::reconnect()
{
    m_stream->reconnect();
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

} // namespace services
