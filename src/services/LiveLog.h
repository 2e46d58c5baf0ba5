#pragma once

#include <QLoggingCategory>
#include <QString>

namespace services {

Q_DECLARE_LOGGING_CATEGORY(lcLive)

// One console line of the live stream and the encrypted-text hooks (newlines in error texts flattened).
void liveLogLine(const QString &line);

} // namespace services
