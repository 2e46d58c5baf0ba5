#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace services {
struct HttpsEndpoint;
}

namespace app {

// The web administration panel's single sign-on code, minted by the service for the session's token
// (POST "/admin/panel/api/mint-sso" with "Authorization: Bearer <token>"). None on any failure: no token,
// another status than 200, a body that is not a JSON object, an empty code. The code is never logged.
QCoro::Task<std::optional<QString>> mintStaffPanelCode(services::HttpsEndpoint endpoint);

// The "code" member of the answer as text (a number in decimal); empty when absent or unusable.
QString staffCodeFromBody(const QByteArray &body);

} // namespace app
