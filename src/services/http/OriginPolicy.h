#pragma once

#include <QtGlobal>

class QNetworkReply;
class QNetworkRequest;
class QUrl;

namespace services {

// The largest file the service stores (an upload above it is refused), so no download of a service file is
// longer. Media, voice notes and music tags are read into memory up to this size at most.
inline constexpr qint64 kMaxServiceFileBytes = 134217728;

// A request that receives nothing for this long fails (Qt's transfer time-out: it restarts with every byte).
inline constexpr int kTransferTimeoutMs = 30000;

// The one rule of where a request of the service's clients may go and come back from.
//
// Same origin: the same scheme, host (any case) and port (the scheme's own when none is written), and no
// user information in `url`.
bool sameOrigin(const QUrl &url, const QUrl &origin);

// A redirect is followed only when it stays within the request's own origin, so a token a request carries
// never reaches another host (Qt keeps the Authorization header on a cross-host redirect) and bytes from
// another host never answer for the service. A refused redirect ends the reply with an error. Also sets the
// transfer time-out (0: none).
void keepToOrigin(QNetworkRequest &request, int transferTimeoutMs = kTransferTimeoutMs);

// An address the upload slot may name for the upload itself: https with a host and no user information;
// plain http only to this computer in a build against the local service.
bool isUploadAddress(const QUrl &url);

// Ends the reply as soon as it announces or brings more than `maxBytes` of body; overCap() then tells why.
void capReplySize(QNetworkReply *reply, qint64 maxBytes);
bool overCap(const QNetworkReply *reply);

} // namespace services
