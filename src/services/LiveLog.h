#pragma once

#include <QLoggingCategory>
#include <QString>

#include <qcoro/qcorotask.h>

namespace services {

Q_DECLARE_LOGGING_CATEGORY(lcLive)

// One console line of the live stream and the encrypted-text hooks (newlines in error texts flattened).
void liveLogLine(const QString &line);

// One "[TalvikService] <operation> failed: <error>" line for the exception being handled.
void logCurrentFailure(const QString &operation);

// Starts a task nobody waits for; its failure becomes that line instead of vanishing.
void launch(QCoro::Task<void> task, const QString &operation);

} // namespace services
