/*
 * Keeps a pointer to one sharing object per QML engine and tells the views when it changes. The
 * pointer does not own the object: when that is destroyed it reads null, and sharingChanged is
 * emitted without a call to setSharing().
 */
#include "app/ShellSharing.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace app {

namespace {
const char *const kProperty = "_zelmorShellSharing";
}

ShellSharing::ShellSharing(QObject *parent)
    : QObject(parent)
{ }

ShellSharing *ShellSharing::of(QQmlEngine *engine)
{
    if (auto *sharing = engine->property(kProperty).value<ShellSharing *>())
        return sharing;
    auto *sharing = new ShellSharing(engine);
    engine->setProperty(kProperty, QVariant::fromValue(sharing));
    return sharing;
}

ShellSharing *ShellSharing::create(QQmlEngine *engine, QJSEngine *)
{
    ShellSharing *sharing = of(engine);
    QJSEngine::setObjectOwnership(sharing, QJSEngine::CppOwnership);
    return sharing;
}

void ShellSharing::setSharing(QObject *sharing)
{
    if (m_sharing == sharing)
        return;
    // Otherwise the end of the former object would still be announced after it was replaced.
    disconnect(m_gone);
    m_sharing = sharing;
    // A session that ends takes its room's sharing with it.
    if (sharing)
        m_gone = connect(sharing, &QObject::destroyed, this, &ShellSharing::sharingChanged);
    emit sharingChanged();
}

} // namespace app
