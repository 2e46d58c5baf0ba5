// Writes a PNG of each named screen of the main window, dark and light, at the full and the minimum window
// size, into the folder given as the first argument. Run under Xvfb (scripts/screens.sh).
#include "app/AppInfo.h"
#include "app/AppStartup.h"
#include "app/SessionGate.h"
#include "app/StartupGuard.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "state/AppState.h"
#include "widgets/ViewEnv.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_DrawerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

using Status = app::SessionGate::Status;

struct Screen
{
    const char *name;
    Status status;
    bool drawer = false;
    bool error = false;
    bool toast = false;
};

// A signed-in account for the screens that show the user.
class GalleryAccount : public state::AccountInfo
{
public:
    bool signedIn() const override { return true; }
    QString userId() const override { return QStringLiteral("1001"); }
    QString userName() const override { return QStringLiteral("Алиса Смирнова"); }
    qint64 writeUntilMs() const override { return 0; }
};

std::unique_ptr<state::AppState> galleryState()
{
    static GalleryAccount account;
    state::AppState::Ports ports;
    ports.account = &account;
    return std::make_unique<state::AppState>(ports);
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool shoot(const Screen &screen, bool dark, QSize size, const QString &folder)
{
    app::AppStartup startup(&galleryState);
    startup.setWiring([&screen](state::AppState &, app::SessionGate &gate) { gate.setStatus(screen.status); });
    app::WindowFacility facility;
    facility.setMainEntry([&startup](app::WindowHost &host, const QJsonObject &) { return startup.runMain(host); });
    app::WindowHost *host = facility.startMain();
    QQuickView *view = host->view();
    if (screen.error) {
        // A view that fails before anything is drawn.
        QQmlComponent broken(host->engine());
        broken.setData("import QtQuick\nItem { Component.onCompleted: gallery.missingView() }",
            QUrl(QStringLiteral("qrc:/Zelmor/qml/ChatList.qml")));
        delete broken.create();
    }
    auto *env = widgets::ViewEnv::of(host->engine());
    env->setReduceMotion(true);
    env->setDark(dark);
    view->resize(size);
    if (screen.drawer)
        startup.appState()->nav()->openDrawer();
    if (screen.toast)
        startup.appState()->showToast(QStringLiteral("Ссылка скопирована"));
    settle(900);
    const QImage image = view->grabWindow();
    const QString file
        = QStringLiteral("%1/%2-%3-%4x%5.png")
              .arg(folder, QString::fromLatin1(screen.name), dark ? QStringLiteral("dark") : QStringLiteral("light"))
              .arg(size.width())
              .arg(size.height());
    const bool saved = image.save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    app::applyAppFont();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zelmor-screens");
    QDir().mkpath(folder);
    const Screen screens[] = {
        {"splash", Status::Unknown},
        {"gate", Status::SignedOut},
        {"ban", Status::PermanentlyBanned},
        {"startup-error", Status::Unknown, false, true},
        {"shell", Status::SignedIn},
        {"shell-toast", Status::SignedIn, false, false, true},
        {"drawer", Status::SignedIn, true},
    };
    bool ok = true;
    for (const Screen &screen : screens)
        for (const bool dark : {true, false})
            for (const QSize size : {QSize(1180, 760), QSize(940, 620)})
                ok = shoot(screen, dark, size, folder) && ok;
    return ok ? 0 : 1;
}
