#include "app/AppInfo.h"

#include "widgets/PictureFile.h"
#include "widgets/Style.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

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

void applyWindowIcon(const QString &path)
{
    // Read here rather than by QIcon's file engine, which asks every image plugin about the file first.
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(widgets::pictureReader(path)->read())));
}

void applyAppFont()
{
    QFont font = QGuiApplication::font();
    font.setFamilies(widgets::Style::desktopFamilies());
    QGuiApplication::setFont(font);
}

} // namespace app
