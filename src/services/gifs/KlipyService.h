#pragma once

#include "services/gifs/KlipyPage.h"
#include "services/http/HttpsEndpoint.h"
#include "services/result/Result.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace services {

// GIF search for the GIF panel, through the proxy on the service host ("/gifs/search", "/gifs/trending"),
// 24 items a page, pages numbered from 1. Keeps no state between calls.
class KlipyService
{
public:
    static constexpr int kPerPage = 24;

    explicit KlipyService(HttpsEndpoint endpoint);

    // A failure carries the HTTP status in `code` and "KlipyException(<status>)" as its message (code 0 and the
    // transport error when no answer came; Internal when the answer is not a JSON object).
    QCoro::Task<Result<KlipyPage>> search(QString query, int page) const;
    QCoro::Task<Result<KlipyPage>> trending(int page) const;

private:
    HttpsEndpoint m_endpoint;
};

} // namespace services
