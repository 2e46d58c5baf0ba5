/*
 * Gives QML static access to the handle helpers in util, adding only the filter that drops the
 * main handle.
 */
#include "widgets/Names.h"

#include "util/Handles.h"

#include <QJSEngine>

namespace widgets {

Names *Names::create(QQmlEngine *, QJSEngine *)
{
    static Names *instance = new Names;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QString Names::bareHandle(const QString &name)
{
    return util::bareHandle(name);
}

QString Names::atHandle(const QString &name)
{
    return util::atHandle(name);
}

QString Names::otherHandlesCaption(const QString &main, const QStringList &others)
{
    // Keeps the given order; with main "ann" and others "@Ann", "bob", only "bob" goes on to the
    // caption.
    QStringList rest;
    for (const QString &other : others)
        if (!util::sameHandle(other, main))
            rest << other;
    return util::extraHandlesCaption(rest);
}

} // namespace widgets
