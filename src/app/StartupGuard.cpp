/*
 * Holds the first error reported before the first frame for the error view, and logs every report.
 * Once markFirstFrame() has run, errors no longer reach the view. restart() only clears the error
 * and emits a signal; building the root view again is up to the receiver.
 */
#include "app/StartupGuard.h"

#include "l10n/L10n.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcStartup, "app.startup")

namespace app {

namespace {
const char *const kProperty = "_zelmorStartupGuard";
}

StartupGuard::StartupGuard(QObject *parent)
    : QObject(parent)
{ }

StartupGuard *StartupGuard::of(QQmlEngine *engine)
{
    if (auto *guard = engine->property(kProperty).value<StartupGuard *>())
        return guard;
    auto *guard = new StartupGuard(engine);
    engine->setProperty(kProperty, QVariant::fromValue(guard));
    return guard;
}

StartupGuard *StartupGuard::create(QQmlEngine *engine, QJSEngine *)
{
    StartupGuard *guard = of(engine);
    QJSEngine::setObjectOwnership(guard, QJSEngine::CppOwnership);
    return guard;
}

void StartupGuard::markFirstFrame()
{
    if (m_firstFrame)
        return;
    m_firstFrame = true;
    emit changed();
}

void StartupGuard::report(const QString &message, const QString &stack)
{
    qCWarning(lcStartup).noquote() << message;
    if (m_firstFrame || m_failed)
        return; // after the first frame errors are only logged; the first error before it stays shown
    m_failed = true;
    m_message = message;
    m_stack = stack;
    emit changed();
}

void StartupGuard::restart()
{
    // The first-frame flag stays as it is, so if no frame has come yet, an error of the next
    // attempt can be shown too.
    m_failed = false;
    m_message.clear();
    m_stack.clear();
    emit changed();
    emit restartRequested();
}

QString StartupGuard::tr(const QString &text) const
{
    // Without the namespace this call would find the method itself and recurse.
    return l10n::tr(text);
}

} // namespace app
