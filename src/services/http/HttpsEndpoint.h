#pragma once

#include "services/http/OriginPolicy.h"
#include "util/Clock.h"

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace services {

// The HTTPS side of the service host as one client sees it. Copyable; the network manager and the clock
// must outlive every copy.
struct HttpsEndpoint
{
    QNetworkAccessManager *network = nullptr;
    // "https://" + the service host (util::serverHttpBase()); tests point it at a local server.
    QString baseUrl;
    // The current session token, empty when signed out.
    std::function<QString()> token;
    // TLS settings of every request (tests trust their own certificate through this).
    std::optional<QSslConfiguration> ssl;
    util::Clock *clock = &util::Clock::system();
    // A request that receives nothing for this long fails; 0: none.
    int transferTimeoutMs = kTransferTimeoutMs;
    // The largest body a download of a service file may bring (tests make it small).
    qint64 maxDownloadBytes = kMaxServiceFileBytes;

    // An endpoint on the real service host.
    static HttpsEndpoint service(QNetworkAccessManager &network, std::function<QString()> token);

    QString currentToken() const { return token ? token() : QString(); }
    // A request with the TLS settings and the origin rule of every client (keepToOrigin): a redirect that
    // leaves the address's origin is refused, whatever the request carries.
    QNetworkRequest request(const QUrl &url) const;
    // Adds "Authorization: Bearer <token>" when there is a token.
    void authorize(QNetworkRequest &request) const;

    // True for an https address on the service host (same host and port, no user information).
    bool isServiceUrl(const QUrl &url) const;
};

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const;
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// Resumes when the reply has finished (at once when it already has).
QCoro::Task<> replyFinished(QNetworkReply *reply);

// The HTTP status of a finished reply, 0 when no answer arrived.
int httpStatus(const QNetworkReply *reply);

// The kind of a transport failure, without the address (which may carry a signature).
QString networkErrorText(const QNetworkReply *reply);

// Parses JSON text from outside: nothing when it is malformed or nested deeper than `maxDepth`.
std::optional<nlohmann::ordered_json> parseJsonLimited(const QByteArray &bytes, int maxDepth = 64);

} // namespace services
