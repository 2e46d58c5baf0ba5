/*
 * Writes the live stream's log lines and runs tasks nobody awaits, turning whatever they throw
 * into one such line.
 */
#include "services/LiveLog.h"

#include "util/ErrorText.h"

namespace services {

Q_LOGGING_CATEGORY(lcLive, "app.services.live")

void liveLogLine(const QString &line)
{
    QString flat = line;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // noquote keeps QDebug from adding quotes and escaping the text.
    qCInfo(lcLive).noquote() << flat;
}

void logCurrentFailure(const QString &operation)
{
    liveLogLine(
        QStringLiteral("[TalvikService] ") + operation + QStringLiteral(" failed: ") + util::currentErrorText());
}

namespace {

// Both parameters are taken by value because the coroutine frame can outlive launch and its
// caller's string.
QCoro::Task<void> runLogged(QCoro::Task<void> task, QString operation)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logCurrentFailure(operation);
    }
}

} // namespace

void launch(QCoro::Task<void> task, const QString &operation)
{
    auto running = runLogged(std::move(task), operation);
    Q_UNUSED(running); // the frame frees itself when it ends
}

} // namespace services
