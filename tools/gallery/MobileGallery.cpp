// Writes a PNG of every screen of the narrow layout, dark and light, at 420x800 and at 360x640, into the folder
// given as the first argument: the real main window over a signed-in state answered from memory, driven
// through the shell's navigation and real mouse events. Run under Xvfb (scripts/screens.sh).
#include "FakeGuilds.h"
#include "GalleryAccess.h"
#include "GalleryChats.h"
#include "GalleryGuild.h"
#include "GalleryLanguage.h"
#include "GalleryMessages.h"
#include "GalleryTheme.h"
#include "GalleryWait.h"
#include "app/AppInfo.h"
#include "app/AppQmlPlugins.h"
#include "app/AppStartup.h"
#include "app/SessionGate.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/auth/IconFont.h"
#include "features/mobile/MobileShellState.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/FolderState.h"
#include "state/composer/ComposerState.h"
#include "state/guilds/GuildState.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/OwnProfileState.h"
#include "state/settings/SettingsState.h"
#include "widgets/ViewEnv.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>

namespace {

using mobile::MobileShellState;
using Tab = MobileShellState::MobileTab;

// What a screen is set up with: the window, its state and the shell's navigation.
struct Ctx
{
    state::AppState &app;
    QQuickView &view;
    MobileShellState &nav;
    // Passed on to gallery::showMessages() as its scratch folder.
    const QString &folder;

    QQuickItem *find(const char *name) const { return shown(view.contentItem(), QString::fromLatin1(name)); }
    // `buttons` are those held once the event is over: left for a press or a drag, none for a
    // release. A move names no button of its own, since none changes.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) const
    {
        QMouseEvent event(
            type, at, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(&view, &event);
    }
    // In window coordinates, which is what mouse() expects.
    QPointF centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    }
};

// `name` becomes part of the file name and is what the filter in main() matches; `setUp` runs once
// for each size and colour, against a new app each time.
struct Screen
{
    const char *name;
    std::function<void(Ctx &)> setUp;
};

// The user's own profile, as the account answers it.
void seedAccount(state::AppState &app)
{
    model::AuthUser alisa;
    alisa.id = QStringLiteral("1001");
    alisa.name = QStringLiteral("Алиса Смирнова");
    alisa.username = QStringLiteral("alisa");
    alisa.bio = QStringLiteral("Дизайнер интерфейсов. Люблю горы, плёночные камеры и хороший кофе.");
    // Gradients in place of pictures, so the avatar and the banner need no image to load.
    alisa.avatar = QStringLiteral("linear-gradient(135deg,#FF5C9E,#C05CFF)");
    alisa.banner = QStringLiteral("linear-gradient(135deg,#5C8CFF,#3B6BE8)");
    alisa.usernames = {QStringLiteral("alisa_s")};
    state::OwnProfileState::Ports ports;
    // Captures a copy, because the port can be called long after this function has returned.
    ports.account = [alisa] { return std::optional<model::AuthUser>(alisa); };
    app.ownProfile()->setPorts(std::move(ports));
    // Comes after setPorts(), so whoever asks for the account on this signal gets the answer
    // above.
    app.context()->announceAccount();
    app.settings()->setProfileMusic(QStringLiteral("/media/track.mp3"), QStringLiteral("Nils Frahm — Says"));
}

// Two folders of the user's own, so the home shows its folder strip.
void seedFolders(state::AppState &app)
{
    state::FolderState *folders = app.folders();
    const model::Folder work = folders->createFolder(QStringLiteral("Работа"));
    // These ids have to match chats that gallery::seedChats() brings, which is why shoot() seeds
    // the chats first.
    for (const char *id : {"g_team", "dm_1001_1003", "dm_1001_1004"})
        folders->addChatToFolder(work.id, QString::fromLatin1(id));
    const model::Folder home = folders->createFolder(QStringLiteral("Личное"), QStringLiteral("#34C759"));
    for (const char *id : {"dm_1001_1002", "g_news"})
        folders->addChatToFolder(home.id, QString::fromLatin1(id));
    // Back to the whole list, so that screens start there and not inside one of the new folders.
    folders->setFolder(QStringLiteral("all"));
    // Any toast left by the folder calls would otherwise lie over the picture.
    app.clearToast();
}

// Goes from the visible "narrowShell" item to the item it has loaded, and from there to the state
// object in its "shellState" property. Null if any step is missing, for example while the window
// is still laid out wide.
MobileShellState *shellOf(QQuickView &view)
{
    QQuickItem *layer = shown(view.contentItem(), QStringLiteral("narrowShell"));
    auto *shell = layer ? layer->property("item").value<QQuickItem *>() : nullptr;
    return shell ? shell->property("shellState").value<MobileShellState *>() : nullptr;
}

// A hold on the record button; `lock` slides it up until it locks and lets go.
void record(Ctx &c, bool lock)
{
    QQuickItem *button = c.find("recordButton");
    if (!button) {
        std::printf("no record button\n");
        return;
    }
    QPointF at = c.centreOf(button);
    // Held well beyond a tap before anything else happens. Without `lock` the function returns
    // with the button still down, so the picture shows a recording under the finger.
    c.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    settle(700);
    if (!lock)
        return;
    // Ten moves of 10 pixels slide the pointer 100 pixels up, about one move per frame, so the
    // gesture sees a drag and not a jump.
    for (int step = 0; step < 10; ++step) {
        at.ry() -= 10;
        c.mouse(QEvent::MouseMove, at, Qt::LeftButton);
        settle(16);
    }
    // Let go at the end of the slide, not back at the button.
    c.mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    // Lets the locked recording run on for a moment, so there is some sound to show.
    settle(1500);
}

// The chat with Boris: three days of talk, a reply and its answer typed in the composer.
void openBoris(Ctx &c, bool reply)
{
    gallery::seedConversation(c.app);
    c.nav.openChat(QStringLiteral("dm_1001_1002"));
    // The seeded conversation brings a reply and a draft of its own. Both are cleared after the
    // chat is open, for the screens that want an empty composer.
    if (!reply) {
        c.app.composer()->setReplyTo(std::nullopt);
        c.app.composer()->setDraft(QString());
    }
}

// Types into the composer's field as the keyboard would leave it: text and the caret at its end.
void typeIntoComposer(Ctx &c, const QString &text)
{
    // The slot exposes its text field through a "field" property. If the slot is hidden or has no
    // field, a line is printed and nothing is typed.
    QQuickItem *composer = c.find("mobileComposerSlot");
    auto *field = composer ? composer->property("field").value<QQuickItem *>() : nullptr;
    if (!field) {
        std::printf("no composer field\n");
        return;
    }
    field->forceActiveFocus();
    field->setProperty("text", text);
    // Set after the text, because the caret cannot stand beyond what the field already holds. The
    // mention screen needs it right behind the "@".
    field->setProperty("cursorPosition", text.size());
}

// Built on the first call and shared by all pictures. The setups call the shell's navigation where
// it has a method for the page, and reach into items by name where the state belongs to the view.
const std::vector<Screen> &screens()
{
    static const std::vector<Screen> list{
        {"home", [](Ctx &) {}},
        {"home-swiped",
            [](Ctx &c) {
                // The swipe is opened by calling the row's own "open" method by name, with the
                // chat's id. If the row is not on screen, the plain home is drawn.
                QQuickItem *row = c.find("mobileChatRow_g_team");
                auto *swipe = row ? row->property("swipe").value<QObject *>() : nullptr;
                if (swipe)
                    QMetaObject::invokeMethod(swipe, "open", Q_ARG(QString, QStringLiteral("g_team")));
            }},
        {"home-archive", [](Ctx &c) { c.app.folders()->toggleArchivedView(); }},
        {"home-folder", [](Ctx &c) { c.app.folders()->setFolder(c.app.folders()->folders().at(1).id); }},
        {"peek",
            [](Ctx &c) {
                gallery::seedConversation(c.app);
                // Back to the chat list, with a wait for the change of page, because the list is
                // looked up by name and must be visible to be found.
                c.nav.backHome();
                settle(400);
                // The peeked chat is a property of the list's parent, not of the list itself.
                if (QQuickItem *list = c.find("homeChatList"))
                    list->parentItem()->setProperty("peekId", QStringLiteral("dm_1001_1002"));
            }},
        {"drawer", [](Ctx &c) { c.nav.openDrawer(); }},
        {"servers",
            [](Ctx &c) {
                c.nav.selectTab(Tab::Servers);
                // The tab gets time to come up before the guild is opened inside it.
                settle(300);
                state::detach(
                    c.app.guilds()->openGuild(QStringLiteral("gd1"), false, false), QStringLiteral("Gallery"));
            }},
        {"profile-tab", [](Ctx &c) { c.nav.selectTab(Tab::Profile); }},
        {"settings", [](Ctx &c) { c.app.settings()->openSettings(); }},
        {"search", [](Ctx &c) { c.nav.openSearch(); }},
        {"search-results",
            [](Ctx &c) {
                // The search page is opened first, then given its text.
                c.nav.openSearch();
                c.nav.searchQuery(QStringLiteral("Бо"));
            }},
        {"chat", [](Ctx &c) { openBoris(c, false); }},
        {"chat-reply", [](Ctx &c) { openBoris(c, true); }},
        {"chat-messages", [](Ctx &c) { gallery::showMessages(c.app, c.view, c.folder); }},
        {"chat-special", [](Ctx &c) { gallery::showSpecialMessages(c.app); }},
        {"chat-mention",
            [](Ctx &c) {
                gallery::showMessages(c.app, c.view, c.folder);
                // Waits until the chat page and its composer are there, since typeIntoComposer()
                // looks only among visible items.
                settle(600);
                typeIntoComposer(c, QStringLiteral("Посмотрите вместе с @"));
            }},
        {"recording",
            [](Ctx &c) {
                openBoris(c, false);
                settle(700);
                // Ends with the button still held; shoot() discards the recording after the
                // picture.
                record(c, false);
            }},
        {"recording-locked",
            [](Ctx &c) {
                openBoris(c, false);
                settle(700);
                record(c, true);
            }},
        {"attach",
            [](Ctx &c) {
                gallery::showMessages(c.app, c.view, c.folder);
                settle(600);
                c.nav.openSheet(MobileShellState::Sheet::Attach);
            }},
        {"stickers",
            [](Ctx &c) {
                openBoris(c, false);
                settle(600);
                c.nav.openSheet(MobileShellState::Sheet::Stickers);
            }},
        {"folder-menu",
            [](Ctx &c) {
                // Index 1 needs at least two folders, which seedFolders() has made before any
                // setup runs.
                const QString id = c.app.folders()->folders().at(1).id;
                // The temporary string lives until the end of this statement, and find() makes its
                // own copy of the name within it.
                QQuickItem *tab = c.find(("folderTab_" + id.toStdString()).c_str());
                // Opens the menu at the middle of the folder's tab, or at a fixed point near the
                // top if the tab is not visible.
                c.nav.openFolderMenu(id, tab ? c.centreOf(tab) : QPointF(120, 80));
            }},
        {"folder-editor", [](Ctx &c) { c.nav.openFolderEditor(c.app.folders()->folders().at(1).id); }},
        {"folder-editor-new", [](Ctx &c) { c.nav.openFolderEditor(QString()); }},
        {"folder-manage", [](Ctx &c) { c.nav.openFolderManage(); }},
        {"profile", [](Ctx &c) { c.nav.openSub(MobileShellState::SubPage::Profile); }},
        {"appearance", [](Ctx &c) { c.nav.openSub(MobileShellState::SubPage::Appearance); }},
    };
    return list;
}

// One picture of one screen in one size and colour, with an app of its own. False if the narrow
// shell did not appear, the file could not be saved or the accessibility check failed.
bool shoot(const Screen &screen, bool dark, QSize size, const QString &folder)
{
    app::AppStartup startup(&gallery::galleryState);
    // Marks the session as signed in while the app is being wired, so the window opens on the
    // chats and not on the sign-in page.
    startup.setWiring(
        [](state::AppState &, app::SessionGate &gate) { gate.setStatus(app::SessionGate::Status::SignedIn); });
    app::WindowFacility facility;
    facility.setMainEntry([&startup](app::WindowHost &host, const QJsonObject &) { return startup.runMain(host); });
    app::WindowHost *host = facility.startMain();
    QQuickView *view = host->view();
    state::AppState &app = *startup.appState();
    gallery::useEnglish(&app);
    FakeGuilds guilds;
    guilds.add(gallery::galleryGuild());
    app.guilds()->setBackend(&guilds);
    // Runs before `guilds` is destroyed, because it is declared after it, so the state is never
    // left with a dangling backend.
    const auto detachGuilds = qScopeGuard([&app] { app.guilds()->setBackend(nullptr); });

    // Turned off in the view kit and in the settings alike, so that a transition is not caught
    // half way.
    widgets::ViewEnv::of(host->engine())->setReduceMotion(true);
    app.settings()->setReduceMotion(true);
    gallery::useTheme(app, dark);
    seedAccount(app);
    gallery::seedChats(app);
    // The drafts the list brought become the rows' draft lines, as after a load from the service.
    emit app.chatList()->chatsMerged(false);
    // After the chats, since the folders refer to them by id.
    seedFolders(app);
    state::detach(app.guilds()->sync(), QStringLiteral("Gallery"));
    // The main window's desktop minimum does not hold the narrow sizes back.
    view->setMinimumSize(QSize(100, 100));
    // The width decides between the wide and the narrow layout. The wait lets the narrow shell
    // load before shellOf() looks for it.
    view->resize(size);
    settle(400);
    MobileShellState *nav = shellOf(*view);
    // Ctx holds the shell by reference, so there is nothing to set up without one.
    if (!nav) {
        std::printf("FAILED %s: no narrow shell at %dx%d\n", screen.name, size.width(), size.height());
        return false;
    }
    Ctx ctx{app, *view, *nav, folder};
    screen.setUp(ctx);
    settle(900);
    // The home screen at the larger size in dark gives mobile-home-420x800-dark.png.
    const QString file = QStringLiteral("%1/mobile-%2-%3x%4-%5.png")
                             .arg(folder, QString::fromLatin1(screen.name))
                             .arg(size.width())
                             .arg(size.height())
                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    // Recorded under the screen's name alone, so both sizes and both colours share one key.
    gallery::recordTexts(view, QStringLiteral("mobile-") + QLatin1String(screen.name));
    const bool saved = view->grabWindow().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    // Kept in a variable of its own so that the check also runs after a failed save.
    const bool named = gallery::accessHolds(view, QFileInfo(file).completeBaseName());
    // A recording still running is let go before the window closes.
    if (QQuickItem *chat = ctx.find("mobileChatScreen"))
        QMetaObject::invokeMethod(chat, "discardRecording");
    // Lets the discarded recording wind down before the locals, and the window with them, go away.
    settle(100);
    return saved && named;
}

} // namespace

int main(int argc, char *argv[])
{
    // Comes first, so that the log lines of start-up are bare text as well.
    qSetMessagePattern(QStringLiteral("%{message}"));
    // The recorder hears a generated tone instead of a microphone.
    qputenv("TALVIK_CAPTURE_SOURCE", "synthetic");
    // Still, so the same screen drawn twice (by the two renderers) shows the same frame.
    qputenv("TALVIK_CAPTURE_STILL", "1");
    // Created after the two environment variables are set, so code that reads them during start-up
    // sees the tone and the still frame.
    QGuiApplication application(argc, argv);
    auth::loadIconFont();
    app::applyAppFont();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zelmor-screens");
    // A second argument shoots only the screens whose names ("mobile-home", ...) start with it.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(folder);
    bool ok = true;
    for (const Screen &screen : screens()) {
        // The filter is a prefix: "mobile-folder" takes the folder menu, both editors and the
        // manage page, but not "mobile-home-folder".
        if (!(QStringLiteral("mobile-") + QLatin1String(screen.name)).startsWith(only))
            continue;
        // Up to four pictures for each screen, the larger size first and dark before light.
        // shoot() comes before `&& ok`, so one failure is remembered without skipping the rest.
        for (const QSize size : {QSize(420, 800), QSize(360, 640)})
            for (const bool dark : {true, false})
                // Names and roles are the same in both colours.
                if ((dark || !gallery::checkingDarkOnly()) && !gallery::skipInEnglish(dark, size, QSize(420, 800)))
                    ok = shoot(screen, dark, size, folder) && ok;
    }
    // Nonzero if even one picture failed, so a calling script can tell.
    return ok ? 0 : 1;
}
