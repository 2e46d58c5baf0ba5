#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace state {

// Runs a task without waiting for it; a failure it throws becomes one log line instead of vanishing.
void detach(QCoro::Task<void> task, QString label = QStringLiteral("AppState"));

} // namespace state
