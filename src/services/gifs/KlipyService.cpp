/*
 * Asks the GIF proxy on the service host for a page of results. search and trending build the
 * escaped parameters and pass them, with a copy of the endpoint, to get(), which sends the request
 * and sorts the outcome into a Result.
 */
#include "services/gifs/KlipyService.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace services {

using Json = nlohmann::ordered_json;

namespace {

QString param(const QString &name, const QString &value)
{
    // Everything outside the unreserved set is escaped, so "&", "=", "+" and "#" stay part of the value.
    return name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The arguments are taken by value because the coroutine outlives the temporaries its callers
// build.
QCoro::Task<Result<KlipyPage>> get(HttpsEndpoint ep, QString path, QStringList params)
{
    // Only the end of path counts: "gifs/search" leads to /gifs/search, anything else to
    // /gifs/trending.
    QUrl url(ep.baseUrl + QStringLiteral("/gifs/")
        + (path.endsWith(QLatin1String("search")) ? QStringLiteral("search") : QStringLiteral("trending")));
    // The values are already escaped, so StrictMode is used to parse them without the corrections
    // of the tolerant mode.
    url.setQuery(params.join(QLatin1Char('&')), QUrl::StrictMode);
    QNetworkRequest request = ep.request(url);
    ep.authorize(request);
    ReplyPtr reply(ep.network->get(request));
    co_await replyFinished(reply.get());
    const int status = httpStatus(reply.get());
    if (status == 0)
        co_return Result<KlipyPage>::failure(Status::Offline, networkErrorText(reply.get()), 0);
    if (status != 200) {
        // 429 is kept apart so that a caller can tell a rate limit from a refusal; 404 and 500
        // both become Refused.
        co_return Result<KlipyPage>::failure(status == 429 ? Status::RateLimited : Status::Refused,
            QStringLiteral("KlipyException(%1)").arg(status), status);
    }
    const auto json = parseJsonLimited(reply->readAll());
    if (!json || !json->is_object())
        co_return Result<KlipyPage>::failure(
            Status::Internal, QStringLiteral("the answer is not a JSON object"), status);
    co_return Result<KlipyPage>::success(KlipyPage::fromJson(*json));
}

} // namespace

KlipyService::KlipyService(HttpsEndpoint endpoint)
    : m_endpoint(std::move(endpoint))
{ }

QCoro::Task<Result<KlipyPage>> KlipyService::search(QString query, int page) const
{
    return get(m_endpoint, QStringLiteral("gifs/search"),
        {param(QStringLiteral("q"), query), param(QStringLiteral("page"), QString::number(page)),
            param(QStringLiteral("per_page"), QString::number(kPerPage))});
}

QCoro::Task<Result<KlipyPage>> KlipyService::trending(int page) const
{
    return get(m_endpoint, QStringLiteral("gifs/trending"),
        {param(QStringLiteral("page"), QString::number(page)),
            param(QStringLiteral("per_page"), QString::number(kPerPage))});
}

} // namespace services
