#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace services {

// The one filter before an address from a message, attachment or activity is handed to the
// operating system: http(s) with a host, mailto, tel, and the caller's extra schemes (lower-case).
std::optional<QUrl> safeExternalUri(const QString &text, const QSet<QString> &extraSchemes = {});

} // namespace services
