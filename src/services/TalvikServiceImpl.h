#pragma once

#include "services/AdminOperations.h"
#include "services/AuthInterceptor.h"
#include "services/ChatOperations.h"
#include "services/GuildOperations.h"
#include "services/TalvikCallbacks.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace grpc {
class ChannelInterface;
}
namespace talvik {
class Envelope;
}

namespace services {

struct ServiceCore;

// Owns the ServiceCore so the operation groups can be built on it before the client itself.
class ServiceCoreHolder {
protected:
    ServiceCoreHolder();
    ~ServiceCoreHolder();
    std::unique_ptr<ServiceCore> m_corePtr;
};

// The one server client of a window: every chat, administration and guild operation, and the live
// event stream with its reconnect policy and dispatch by envelope type.
class TalvikServiceImpl : public QObject,
                         private ServiceCoreHolder,
                         public ChatOperations,
                         public AdminOperations,
                         public GuildOperations {
    Q_OBJECT
public:
    // `channel` defaults to the window's one channel.
    TalvikServiceImpl(TokenProvider tokenProvider, TalvikCallbacks callbacks,
                      std::shared_ptr<grpc::ChannelInterface> channel = {}, QObject *parent = nullptr);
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

    // Dispatches one envelope by its type (public for the encrypted-text hooks and tests).
    void onEnvelope(const talvik::Envelope &envelope);

    static constexpr int kReconnectDelayMs = 3000;

private:
    static QString genClientId();
    void scheduleReconnect(const QString &error, int code = -1, const QString &message = {});
    void handleItem(const talvik::Envelope &envelope);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    QTimer m_reconnectTimer;
    bool m_connecting = false;
    bool m_subscribedBefore = false;
};

} // namespace services
