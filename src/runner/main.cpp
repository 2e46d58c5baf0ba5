#include "app/AppInfo.h"
#include "app/AppStartup.h"
#include "app/windows/TestWindowEntry.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <clocale>

Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_DrawerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // libmpv refuses other numeric locales
    QGuiApplication::setApplicationName(QStringLiteral("Zelmor Chat"));
    QGuiApplication::setOrganizationName(QStringLiteral("Zelmor"));
    app::applyAppFont();

    // The bootstrap (createConnectedAppState) replaces the offline state once it is wired.
    app::AppStartup startup(&app::AppStartup::offlineState);
    app::WindowFacility facility;
    app::registerTestWindow(facility);
    facility.setMainEntry([&startup](app::WindowHost &host, const QJsonObject &) { return startup.runMain(host); });
    facility.startMain();
    return QGuiApplication::exec();
}
