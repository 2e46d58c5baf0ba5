#include "app/AppInfo.h"

#include "widgets/Style.h"

#include <QFont>
#include <QGuiApplication>

namespace app {

QString rootViewUrl()
{
    return QStringLiteral("qrc:/Zelmor/qml/TalvikApp.qml");
}

QString startupErrorUrl()
{
    return QStringLiteral("qrc:/Zelmor/qml/StartupError.qml");
}

QString testWindowUrl()
{
    return QStringLiteral("qrc:/Zelmor/qml/TestWindow.qml");
}

void applyAppFont()
{
    QFont font = QGuiApplication::font();
    font.setFamilies(widgets::Style::desktopFamilies());
    QGuiApplication::setFont(font);
}

} // namespace app
