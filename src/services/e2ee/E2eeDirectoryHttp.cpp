/*
 * Fetches one user's device list: listDevices awaits the token, sends the request, waits for the
 * reply and hands a 200 body to the parser. Transport errors, other statuses and an unusable body
 * are logged and end in an empty list, so the caller cannot tell them from a user without devices.
 * The network manager is held by reference and must outlive the object.
 */
#include "services/e2ee/E2eeDirectoryHttp.h"
#include "services/e2ee/E2eeDeviceList.h"

#include "crypto/Primitives.h"
#include "services/http/OriginPolicy.h"
#include "util/JsonText.h"
#include "util/ServiceHost.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

#include <cmath>
#include <memory>

namespace services {

Q_LOGGING_CATEGORY(lcE2eeDirectory, "app.services.e2ee")

using Json = nlohmann::ordered_json;

namespace {

// The coroutine is resumed from the reply's own finished signal, so the reply is released through
// the event loop; deleting it directly could destroy it while it is still emitting.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

E2eeDirectoryHttp::E2eeDirectoryHttp(QNetworkAccessManager &network, TokenSource token, QString baseUrl)
    : m_network(network)
    , m_token(std::move(token))
    , m_baseUrl(std::move(baseUrl))
{ }

QString E2eeDirectoryHttp::defaultBaseUrl()
{
    return util::serverHttpBase();
}

QList<crypto::E2eeDeviceBundle> E2eeDirectoryHttp::parseDevices(const QByteArray &body, QString *error)
{
    return parseE2eeDevices(body, error);
}

// userId is taken by value, so it stays valid in the coroutine's frame across the awaits.
QCoro::Task<QList<crypto::E2eeDeviceBundle>> E2eeDirectoryHttp::listDevices(QString userId)
{
    if (userId.isEmpty())
        co_return {};
    // No token source, no token and an empty token all lead to a request without the Authorization
    // header.
    std::optional<QString> token;
    if (m_token)
        token = co_await m_token();

    QUrl url(m_baseUrl + QStringLiteral("/e2ee-devices"));
    // Percent-encode everything outside the unreserved set so "&", "=", "+" and "#" stay data.
    url.setQuery(QStringLiteral("user=") + QString::fromLatin1(QUrl::toPercentEncoding(userId)), QUrl::StrictMode);
    QNetworkRequest request(url);
    keepToOrigin(request); // the token never follows a redirect to another host
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    if (m_ssl)
        request.setSslConfiguration(*m_ssl);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_network.get(request));
    // A finished reply does not emit finished again, so awaiting it here would never resume.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came, for example after a refused connection.
    if (!status.isValid()) {
        // errorString() may carry the address with its query: log the error kind only.
        const char *kind = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        qCWarning(lcE2eeDirectory).noquote().nospace()
            << "e2ee-devices: " << (kind ? QString::fromLatin1(kind) : QString::number(reply->error()));
        co_return {};
    }
    if (status.toInt() != 200) {
        qCWarning(lcE2eeDirectory).noquote().nospace() << "e2ee-devices HTTP " << status.toInt();
        co_return {};
    }
    QString error;
    const auto devices = parseDevices(reply->readAll(), &error);
    if (!error.isEmpty()) {
        qCWarning(lcE2eeDirectory).noquote().nospace() << "e2ee-devices: " << error;
        co_return {};
    }
    co_return devices;
}

} // namespace services
