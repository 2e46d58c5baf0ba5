#include "app/AppInfo.h"
#include "app/AppQmlPlugins.h"
#include "app/AppStartup.h"
#include "app/CallWindows.h"
#include "app/ConnectedStartup.h"
#include "app/InstanceHandover.h"
#include "app/MiniChat.h"
#include "app/PoppedChatWindow.h"
#include "app/session/ConnectedState.h"
#include "app/windows/AppRun.h"
#include "app/windows/FullChatWindow.h"
#include "app/windows/TestWindowEntry.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/auth/IconFont.h"
#include "state/AppState.h"
#include "state/auth/AuthController.h"
#include "state/composer/SharedDrafts.h"
#include "storage/DataFolderLock.h"
#include "util/HeapDefaults.h"
#include "widgets/SceneDefaults.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <clocale>
#include <cstdio>
#include <memory>

namespace {

void printLine(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

void raiseMainWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible()) {
            window->raise();
            window->requestActivate();
            return;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    util::HeapDefaults::apply();
    widgets::SceneDefaults::apply(); // sets environment variables: before any thread
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    qSetMessagePattern(QStringLiteral("%{message}"));
    // Our own arguments, before Qt takes its options out of argv.
    const QStringList arguments = app::decodeArguments(argc, argv);
    QGuiApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // libmpv refuses other numeric locales
    QGuiApplication::setApplicationName(QStringLiteral("Zelmor Chat"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TALVIK_APP_VERSION));
    QGuiApplication::setOrganizationName(QStringLiteral("Zelmor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zelmor-chat"));
    app::applyWindowIcon(QStringLiteral(":/runner/logo.png"));
    auth::loadIconFont();

    // A chat's or a person's link on the command line (from a browser through the desktop entry, or typed).
    QString startLink;
    for (const QString &argument : arguments) {
        if (app::AppStartup::isLink(argument)) {
            startLink = argument;
            break;
        }
    }

    // One process per data folder, taken before anything can write there.
    storage::DataFolderLock folderLock(storage::DataFolderLock::defaultFolder());
    switch (folderLock.tryLock()) {
    case storage::DataFolderLock::Result::Acquired:
        break;
    case storage::DataFolderLock::Result::HeldByOther:
        if (app::InstanceHandover::askOwnerToShow(folderLock.handoverName(), startLink)) {
            printLine(QStringLiteral("Zelmor Chat is already running with the data folder %1; its window was "
                                     "brought to the front.")
                          .arg(folderLock.folder()));
            return 0;
        }
        printLine(folderLock.ownerPid() > 0
                ? QStringLiteral("Zelmor Chat is already running with the data folder %1 (process %2); stopping.")
                      .arg(folderLock.folder())
                      .arg(folderLock.ownerPid())
                : QStringLiteral("Zelmor Chat is already running with the data folder %1; stopping.")
                      .arg(folderLock.folder()));
        return 1;
    case storage::DataFolderLock::Result::Failed:
        printLine(QStringLiteral("Zelmor Chat cannot lock its data folder %1; stopping.").arg(folderLock.folder()));
        return 1;
    }

    app::applyAppFont();

    // Every window's composer files its drafts here, so two windows showing one chat never lose an edit.
    state::SharedDrafts drafts;
    const auto stateOptions = [&drafts] {
        app::ConnectedState::Options options;
        options.drafts = &drafts;
        return options;
    };
    // The connected state of the main window: made anew on every restart from the start-up error view.
    std::unique_ptr<app::ConnectedState> connected;
    app::AppStartup startup(nullptr);
    app::connectStartup(startup, stateOptions, connected);
    // Started with a link: a public chat's preview while signed out; the link itself once signed in.
    startup.openLink(startLink);
    // A later start hands its link over: the window comes to the front and opens it.
    app::InstanceHandover handover(folderLock.handoverName());
    handover.listen([&startup](const QString &link) {
        raiseMainWindow();
        startup.openLink(link);
    });
    startup.setLifecycleHooks([](state::AppState &app) { app.setAppForeground(true); },
        [](state::AppState &app) { app.setAppForeground(false); });
    app::WindowFacility facility;
    app::registerTestWindow(facility);
    // The pop-out chat window: its own state over the same stored session.
    app::registerFullChatWindow(facility, stateOptions);
    app::registerMiniChatWindow(facility);
    app::FullChatController chatWindows(facility);
    QObject::connect(&startup, &app::AppStartup::rootInstalled, &chatWindows, [&startup, &chatWindows] {
        if (state::AppState *state = startup.appState())
            state->profile()->setChatWindows(&chatWindows);
    });
    // Calls: the call window and the incoming-call window, and the main window's side of both.
    app::registerCallWindows(facility);
    app::MainCallWiring callWiring(facility, calls::CallSounds::Options{});
    QObject::connect(&startup, &app::AppStartup::rootInstalled, &callWiring, [&startup, &callWiring, &connected] {
        if (state::AppState *state = startup.appState())
            callWiring.attach(*state, [&connected] { return connected ? connected->auth().token() : QString(); });
    });
    facility.setMainEntry([&startup](app::WindowHost &host, const QJsonObject &) { return startup.runMain(host); });
    const int code = app::runWindows(
        facility, [&connected] { return app::leaveBeforeQuit(connected ? &connected->app() : nullptr); });
    connected.reset();
    return code;
}
