#include "app/AppInfo.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <clocale>

Q_IMPORT_QML_PLUGIN(ZelmorPlugin)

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

    QQuickView window;
    window.setTitle(app::MainWindowInfo::title());
    window.setMinimumSize(app::MainWindowInfo::minimumSize);
    window.resize(app::MainWindowInfo::size);
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    QObject::connect(window.engine(), &QQmlEngine::quit, &application, &QGuiApplication::quit);
    window.setSource(QUrl(app::rootViewUrl()));
    if (window.status() == QQuickView::Error)
        return 1;
    window.show();
    return QGuiApplication::exec();
}
