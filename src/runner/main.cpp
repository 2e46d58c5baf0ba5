#include "InstanceHandover.h"
#include "app/AppInfo.h"
#include "services/storage/DataFolderLock.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <clocale>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(ZelmorPlugin)

namespace {

void printLine(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // libmpv refuses other numeric locales
    QGuiApplication::setApplicationName(QStringLiteral("Zelmor Chat"));
    QGuiApplication::setOrganizationName(QStringLiteral("Zelmor"));

    // One process per data folder, taken before anything can write there.
    services::DataFolderLock folderLock(services::DataFolderLock::defaultFolder());
    switch (folderLock.tryLock()) {
    case services::DataFolderLock::Result::Acquired:
        break;
    case services::DataFolderLock::Result::HeldByOther:
        if (runner::InstanceHandover::askOwnerToShow(folderLock.handoverName()))
            return 0;
        printLine(QStringLiteral("Zelmor Chat is already running with the data folder %1 (process %2); stopping.")
                      .arg(folderLock.folder())
                      .arg(folderLock.ownerPid()));
        return 1;
    case services::DataFolderLock::Result::Failed:
        printLine(QStringLiteral("Zelmor Chat cannot lock its data folder %1; stopping.").arg(folderLock.folder()));
        return 1;
    }

    app::applyAppFont();

    QQuickView window;
    runner::InstanceHandover handover(folderLock.handoverName());
    handover.listen([&window] {
        window.show();
        window.raise();
        window.requestActivate();
    });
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
