/*
 * Asks the service for a one-time step into the staff panel by posting an empty body with the
 * session's bearer token, then reads the code from the JSON answer. Every failure ends as an empty
 * optional, so callers cannot tell the causes apart.
 */
#include "app/session/StaffPanelSignOn.h"

#include "services/http/HttpsEndpoint.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace app {

QString staffCodeFromBody(const QByteArray &body)
{
    const auto json = services::parseJsonLimited(body, 8);
    if (!json || !json->is_object())
        return {};
    const auto it = json->find("code");
    if (it == json->end())
        return {};
    // A string is kept as written, so "0042" keeps its zeros, while the number 42 becomes "42".
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_number_unsigned())
        return QString::number(it->get<quint64>());
    if (it->is_number())
        return QString::fromStdString(it->dump());
    return {};
}

QCoro::Task<std::optional<QString>> mintStaffPanelCode(services::HttpsEndpoint endpoint)
{
    // Both checks come before any request is built, since the network pointer is dereferenced
    // below.
    const QString token = endpoint.currentToken();
    if (token.isEmpty() || !endpoint.network)
        co_return std::nullopt;
    QNetworkRequest request = endpoint.request(QUrl(endpoint.baseUrl + QStringLiteral("/admin/panel/api/mint-sso")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    services::ReplyPtr reply(endpoint.network->post(request, QByteArray()));
    co_await services::replyFinished(reply.get());
    if (services::httpStatus(reply.get()) != 200)
        co_return std::nullopt;
    const QString code = staffCodeFromBody(reply->readAll());
    if (code.isEmpty())
        co_return std::nullopt;
    co_return code;
}

} // namespace app
