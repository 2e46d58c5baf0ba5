#include "app/AppInfo.h"

#include <QFont>
#include <QGuiApplication>

namespace app {

QString rootViewUrl()
{
    return QStringLiteral("qrc:/Zelmor/qml/TalvikApp.qml");
}

void applyAppFont()
{
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Noto Color Emoji")});
    QGuiApplication::setFont(font);
}

} // namespace app
