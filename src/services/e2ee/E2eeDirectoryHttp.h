#pragma once

#include "crypto/PreKeyBundle.h"

#include <QList>
#include <QSslConfiguration>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace services {

// The service's device directory: GET "/e2ee-devices?user=<id>" with the bearer token.
class E2eeDirectoryHttp
{
public:
    using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

    // baseUrl is "https://" + the service host unless a test points it elsewhere.
    E2eeDirectoryHttp(QNetworkAccessManager &network, TokenSource token, QString baseUrl = defaultBaseUrl());
    static QString defaultBaseUrl();

    // TLS settings of the requests (tests trust their own certificate through this).
    void setSslConfiguration(const QSslConfiguration &config) { m_ssl = config; }

    // Every complete device bundle of the user, in the order given; never fails (empty list).
    QCoro::Task<QList<crypto::E2eeDeviceBundle>> listDevices(QString userId);

    // The devices of a 200 answer (parseE2eeDevices). A non-empty error means the whole answer is unusable.
    static QList<crypto::E2eeDeviceBundle> parseDevices(const QByteArray &body, QString *error);

private:
    QNetworkAccessManager &m_network;
    TokenSource m_token;
    QString m_baseUrl;
    std::optional<QSslConfiguration> m_ssl;
};

} // namespace services
