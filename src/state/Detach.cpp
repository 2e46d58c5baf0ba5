/*
 * Puts a task into a wrapper coroutine that owns it, awaits it and catches what it throws, so the
 * caller need not keep a handle.
 */
#include "state/Detach.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcDetach, "app.state.detach")

namespace state {

namespace {

// Parameters by value live in the coroutine frame, so they outlast the call to detach.
QCoro::Task<void> guarded(QCoro::Task<void> task, QString label)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(lcDetach).noquote().nospace() << "[" << label << "] failed: " << QString::fromUtf8(error.what());
    } catch (...) {
        qCWarning(lcDetach).noquote().nospace() << "[" << label << "] failed";
    }
}

} // namespace

void detach(QCoro::Task<void> task, QString label)
{
    auto running = guarded(std::move(task), std::move(label));
    Q_UNUSED(running); // the frame frees itself when it ends
}

} // namespace state
