#pragma once

#include "services/AdminOperations.h"
#include "services/AuthInterceptor.h"
#include "services/ChatOperations.h"
#include "services/GuildOperations.h"
#include "services/TalvikCallbacks.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

#include <optional>

class QNetworkAccessManager;

namespace grpc {
class ChannelInterface;
}
namespace crypto {
class E2eeService;
struct PreKeyBundle;
} // namespace crypto
namespace util {
class Clock;
}

namespace services {

struct ServiceCore;
class E2eeHooks;
class E2eeDirectoryHttp;
class LivePipeline;
class LiveStream;

// Owns the ServiceCore so the operation groups can be built on it before the client itself.
class ServiceCoreHolder
{
protected:
    ServiceCoreHolder();
    ~ServiceCoreHolder();
    std::unique_ptr<ServiceCore> m_corePtr;
};

// The one server client of a window: every chat, administration and guild operation, and the live
// event stream (LiveStream → LivePipeline → the TalvikCallbacks' event sink).
class TalvikServiceImpl : public QObject,
                          private ServiceCoreHolder,
                          public ChatOperations,
                          public AdminOperations,
                          public GuildOperations
{
    Q_OBJECT
public:
    // `channel` defaults to the window's one channel, `clock` (every delay of the stream and the
    // encrypted-text hooks) to real time.
    TalvikServiceImpl(TokenProvider tokenProvider, TalvikCallbacks callbacks,
        std::shared_ptr<grpc::ChannelInterface> channel = {}, QObject *parent = nullptr, util::Clock *clock = nullptr);
    ~TalvikServiceImpl() override;

    const QString &clientId() const;
    QString myUserId() const;
    void setMyUserId(const QString &id);

    // Opens the live event stream when it is not open and a token is held.
    void connect();
    // Drops a pending reconnect, closes the stream and connects again.
    void reconnect();

    bool isSubscribed() const;
    bool reconnectPending() const;

    // Encrypted direct chats: texts of older chats are opened, nothing new is encrypted.
    crypto::E2eeService &e2ee();
    QCoro::Task<bool> e2eeActiveFor(QString chatId);
    void setE2eeAccountKey(QString password, QString userId);
    QCoro::Task<void> publishE2eeKeys();
    QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchPreKeyBundle(QString userId);
    E2eeHooks &e2eeHooks();
    // Told when a peer's identity key changes (the application state ignores it).
    void setOnIdentityChanged(std::function<void(const QString &userId)> hook);

protected:
    // Encrypted search hits show the text this device opened earlier, from the opened-text cache.
    QCoro::Task<std::optional<QString>> openedText(QString messageId, QString ciphertext) override;

private:
    static QString genClientId();

    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<E2eeDirectoryHttp> m_directory;
    std::unique_ptr<E2eeHooks> m_e2ee;
    std::unique_ptr<LiveEventSink> m_noSink; // when the callbacks name no sink
    std::unique_ptr<LivePipeline> m_pipeline;
    std::unique_ptr<LiveStream> m_stream;
};

} // namespace services
