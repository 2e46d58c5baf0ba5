/*
 * Decides where requests, redirects and uploads may go and how much a reply may bring. sameOrigin
 * and isUploadAddress judge addresses, keepToOrigin prepares a request before it is sent, and
 * capReplySize watches the reply afterwards. The cap leaves its mark on the reply as a dynamic
 * property, which overCap() reads.
 */
#include "services/http/OriginPolicy.h"

#include "util/ServiceHost.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace services {

namespace {

constexpr const char *kOverCap = "talvikOverCap";

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    // With -1, an unknown scheme matches when both addresses write the same port or neither writes
    // one.
    return -1;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool sameOrigin(const QUrl &url, const QUrl &origin)
{
    if (!url.isValid() || !origin.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    // The default port makes https without a port equal to https with :443, but not to :8443.
    return scheme == origin.scheme().toLower() && url.host().compare(origin.host(), Qt::CaseInsensitive) == 0
        && url.port(defaultPort(scheme)) == origin.port(defaultPort(scheme));
}

void keepToOrigin(QNetworkRequest &request, int transferTimeoutMs)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
}

bool isUploadAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && util::isLocalServiceBuild() && isLoopbackHost(url.host());
}

void capReplySize(QNetworkReply *reply, qint64 maxBytes)
{
    const auto check = [reply, maxBytes](qint64 received, qint64 total) {
        // total is -1 while the length is unknown and passes the test, so the received count
        // decides. Exactly maxBytes is allowed.
        if (received <= maxBytes && total <= maxBytes)
            return;
        // The mark must precede abort(), which emits finished at once; a handler may ask overCap()
        // right there.
        reply->setProperty(kOverCap, true);
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, check] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            check(0, length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, check);
}

bool overCap(const QNetworkReply *reply)
{
    return reply->property(kOverCap).toBool();
}

} // namespace services
