#include "theme/WallImageUrl.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace theme {

WallImageUrl *WallImageUrl::instance()
{
    static WallImageUrl *const single = new WallImageUrl; // lives for the process, like the engine using it
    return single;
}

WallImageUrl *WallImageUrl::create(QQmlEngine *, QJSEngine *)
{
    WallImageUrl *single = instance();
    QJSEngine::setObjectOwnership(single, QJSEngine::CppOwnership);
    return single;
}

void WallImageUrl::setValue(const QString &value)
{
    if (m_value == value)
        return;
    m_value = value;
    emit valueChanged();
}

} // namespace theme
