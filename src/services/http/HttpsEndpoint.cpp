/*
 * Holds the steps that HTTPS clients of the service share. A client makes a request from its
 * endpoint, adds the token with authorize(), awaits replyFinished() and then reads the status, the
 * error kind or the JSON body. request() itself leaves the token off, so sending it is a separate
 * decision.
 */
#include "services/http/HttpsEndpoint.h"

#include "util/JsonText.h"
#include "util/ServiceHost.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <qcoro/qcorosignal.h>

namespace services {

HttpsEndpoint HttpsEndpoint::service(QNetworkAccessManager &network, std::function<QString()> token)
{
    HttpsEndpoint endpoint;
    endpoint.network = &network;
    endpoint.baseUrl = util::serverHttpBase();
    endpoint.token = std::move(token);
    return endpoint;
}

QNetworkRequest HttpsEndpoint::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    keepToOrigin(request, transferTimeoutMs);
    if (ssl)
        request.setSslConfiguration(*ssl);
    return request;
}

// The token source is asked anew on each call, so nothing is cached here.
void HttpsEndpoint::authorize(QNetworkRequest &request) const
{
    const QString current = currentToken();
    if (!current.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + current.toUtf8());
}

bool HttpsEndpoint::isServiceUrl(const QUrl &url) const
{
    // With an http baseUrl sameOrigin alone would accept http addresses; the scheme test makes
    // such an endpoint match nothing.
    return url.scheme() == QLatin1String("https") && sameOrigin(url, QUrl(baseUrl));
}

void ReplyDeleter::operator()(QNetworkReply *reply) const
{
    if (reply) {
        // Disconnecting comes first because abort() emits finished at once, and no handler should
        // run for a reply its owner has dropped.
        reply->disconnect();
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
}

QCoro::Task<> replyFinished(QNetworkReply *reply)
{
    // Waiting for the signal of an already finished reply would never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
}

int httpStatus(const QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

QString networkErrorText(const QNetworkReply *reply)
{
    const char *kind = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
    return kind ? QString::fromLatin1(kind) : QString::number(reply->error());
}

std::optional<nlohmann::ordered_json> parseJsonLimited(const QByteArray &bytes, int maxDepth)
{
    // The common reader, with this caller's depth when it asks for a smaller one.
    if (!util::jsonDepthWithin(std::string_view(bytes.constData(), size_t(bytes.size())), maxDepth))
        return std::nullopt;
    return util::parseJsonText(bytes);
}

} // namespace services
