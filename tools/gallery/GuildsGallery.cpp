// Writes a PNG of every desktop guild screen, dark and light, at 1180x760, into the folder given as the first
// argument: the real main window over a signed-in state with a guild answered from memory: the rail, a text
// channel with its member list, the guild and member menus, the small dialogs, the voice stage and the connected
// plate, the settings pages and the create and join dialog. Run under Xvfb (scripts/screens.sh).
#include "GalleryAccess.h"
#include "GalleryChats.h"
#include "GalleryGuild.h"
#include "GalleryLanguage.h"
#include "GalleryTheme.h"
#include "GalleryWait.h"
#include "app/AppInfo.h"
#include "app/AppQmlPlugins.h"
#include "app/AppStartup.h"
#include "app/SessionGate.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/auth/IconFont.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/guilds/GuildState.h"
#include "state/guilds/GuildVoice.h"
#include "state/navigation/NavigationState.h"
#include "state/settings/SettingsState.h"
#include "state/stores/HistoryState.h"
#include "widgets/ViewEnv.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// The one id that the seeded role, the member list and the setups use for the club. It has to
// equal the id inside the snapshot from gallery::galleryGuild(), or openGuild() would ask for a
// guild the fake does not hold.
const QString kGuild = QStringLiteral("gd1");

// A voice room that is connected at once and sends nothing anywhere.
class StillRoom : public state::VoiceRoom
{
public:
    // The body holds nothing but co_return, so the task finishes without waiting on a network or a
    // device.
    QCoro::Task<void> connect() override { co_return; }
    void dispose() override { }
    QCoro::Task<void> setMicrophoneEnabled(bool) override { co_return; }
    QCoro::Task<void> setDeafened(bool) override { co_return; }
    QCoro::Task<void> setScreenShareEnabled(bool) override { co_return; }
};

// Holds references only, so it must not outlive the shoot() call that built it. The methods are
// const because they change the app behind the references, not the context.
struct Ctx
{
    state::AppState &app;
    QQuickView &view;
    state::GuildVoice &voice;

    // Hidden items are not found, so an entry of a menu turns up only once that menu is open.
    QQuickItem *find(const QString &name) const { return shown(view.contentItem(), name); }
    // A press and release in the middle of the named item, with that button.
    bool click(const QString &name, Qt::MouseButton button = Qt::LeftButton) const
    {
        QQuickItem *item = find(name);
        if (!item) {
            std::printf("no %s to click\n", qPrintable(name));
            return false;
        }
        // Scene coordinates are the view's own window coordinates. A 200x40 item whose corner lies
        // at (10, 60) is hit at (110, 80).
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // Qt reports the buttons still held after the event: the pressed one on a press, none on a
        // release. Handlers that look at buttons() rely on that difference.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, at, view.mapToGlobal(at), button,
                type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton, {});
            // sendEvent() delivers before it returns and does not take the event over, so an event
            // on the stack will do.
            QCoreApplication::sendEvent(&view, &event);
        }
        // Gives a menu or dialog opened by the click time to appear, so that a second click() can
        // find its entries.
        settle(300);
        return true;
    }
    void openGuild() const
    {
        // The task is detached, not awaited. The wait after it runs the event loop, so the guild
        // can finish opening before its channel is asked for.
        state::detach(app.guilds()->openGuild(kGuild, false, false), QStringLiteral("Gallery"));
        settle(300);
        app.guilds()->openChannel(QStringLiteral("gch_general"), false);
        app.history()->setList(QStringLiteral("gch_general"), channelTalk(app.nowUnix()));
        settle(300);
    }
    // Builds the messages from a small table, oldest first. Ages count back from `now`, so the
    // times shown stay recent whenever the gallery runs.
    static state::MessageList channelTalk(qint64 now)
    {
        struct Line
        {
            const char *id, *senderId, *sender, *text;
            int minutesAgo;
        };
        const Line lines[] = {
            {"gm1", "1003", "Вера Петрова", "Всем привет! Выложила новые макеты в #макеты", 50},
            {"gm2", "1002", "Борис Иванов", "Глянул, сетка отличная. Кнопки бы чуть крупнее", 44},
            {"gm3", "", "", "Согласна, поправлю к вечеру", 30},
            {"gm4", "1004", "Глеб Орлов", "Созвон в Гостиной в семь, кто придёт?", 12},
        };
        state::MessageList list;
        // Raised before use, so the rows get 11, 12, 13 and 14, rising in the same order as their
        // times.
        qint64 seq = 10;
        for (const Line &l : lines) {
            auto m = std::make_shared<model::Message>();
            m->id = QString::fromLatin1(l.id);
            m->seq = ++seq;
            // A row without a sender id counts as the user's own message.
            m->out = QLatin1String(l.senderId).isEmpty();
            m->senderId = QString::fromLatin1(l.senderId);
            m->sender = QString::fromUtf8(l.sender);
            m->text = QString::fromUtf8(l.text);
            // Minutes become seconds: 50 minutes ago is now - 3000.
            m->timeUnix = now - qint64(l.minutesAgo) * 60;
            list.push_back(m);
        }
        return list;
    }
    // Opens the guild first, then joins through the ports that shoot() wires up, which answer from
    // memory. The wait lets the join and the stage it brings settle.
    void joinLounge() const
    {
        openGuild();
        state::detach(voice.joinVoice(kGuild, QStringLiteral("gch_lounge")), QStringLiteral("Gallery"));
        settle(400);
    }
};

// One picture: `name` goes into the file name and is matched by the filter in main(), `setUp`
// brings a freshly started app to the wanted state.
struct Screen
{
    const char *name;
    std::function<void(Ctx &)> setUp;
};

// Built once, on the first call, and kept for the whole run. Each picture starts its own app, so
// no setup can lean on an earlier one, and those that need the guild open it again.
const std::vector<Screen> &screens()
{
    static const std::vector<Screen> list{
        {"rail", [](Ctx &) {}},
        {"text", [](Ctx &c) { c.openGuild(); }},
        {"collapsed",
            [](Ctx &c) {
                c.openGuild();
                c.app.guilds()->toggleCatCollapsed(kGuild, QStringLiteral("cat_work"));
            }},
        {"menu",
            [](Ctx &c) {
                c.openGuild();
                c.click(QStringLiteral("guildHeader"));
            }},
        {"invite",
            [](Ctx &c) {
                c.openGuild();
                // The entry exists on screen only while the guild menu is open, so it is clicked
                // only if the header was found.
                if (c.click(QStringLiteral("guildHeader")))
                    c.click(QStringLiteral("menuInvite"));
            }},
        {"new-channel",
            [](Ctx &c) {
                c.openGuild();
                if (c.click(QStringLiteral("guildHeader")))
                    c.click(QStringLiteral("menuCreateChannel"));
            }},
        {"delete-channel",
            [](Ctx &c) {
                c.openGuild();
                // The right button asks for the channel's own menu; a left click would be an
                // ordinary click on the channel.
                c.click(QStringLiteral("channel_gch_memes"), Qt::RightButton);
            }},
        {"member-menu",
            [](Ctx &c) {
                c.openGuild();
                c.click(QStringLiteral("member_1003"));
            }},
        {"voice-stage", [](Ctx &c) { c.joinLounge(); }},
        {"voice-plate",
            [](Ctx &c) {
                c.joinLounge();
                // Closes the stage without leaving the voice channel. The connection itself is
                // ended at the end of shoot().
                c.voice.closeStage();
            }},
        {"voice-chats",
            [](Ctx &c) {
                c.joinLounge();
                c.voice.closeStage();
                // Comes after the join, so the picture shows what remains of the call outside the
                // guild.
                c.app.guilds()->exitGuild();
            }},
        {"settings-roles",
            [](Ctx &c) {
                c.openGuild();
                c.app.guilds()->openSettings(kGuild);
                // The id must match the role that seedGuilds() appends.
                c.app.guilds()->selectRole(QStringLiteral("role_mod"));
            }},
        {"settings-bans",
            [](Ctx &c) {
                c.openGuild();
                c.app.guilds()->openSettings(kGuild);
                c.app.guilds()->setSettingsSection(QStringLiteral("bans"));
            }},
        {"settings-audit",
            [](Ctx &c) {
                c.openGuild();
                c.app.guilds()->openSettings(kGuild);
                c.app.guilds()->setSettingsSection(QStringLiteral("audit"));
            }},
        {"create", [](Ctx &c) { c.app.guilds()->openCreate(false); }},
        {"join", [](Ctx &c) { c.app.guilds()->openCreate(true); }},
    };
    return list;
}

// The gallery's club as its owner sees it: a moderators' role, members, who is in the voice channel, a ban and the
// audit log; a second guild beside it on the rail.
void seedGuilds(FakeGuilds &guilds)
{
    model::GuildSnapshot club = gallery::galleryGuild();
    club.guild.iAmOwner = true;
    // Kept equal to the four entries put into memberLists below.
    club.guild.memberCount = 4;
    model::GuildRole mod;
    mod.id = QStringLiteral("role_mod");
    mod.guildId = kGuild;
    mod.name = QStringLiteral("Модераторы");
    mod.color = QStringLiteral("#3BA7E8");
    mod.hoist = true;
    // Six separate bits joined into one mask, 5243186 in all. Each number is a power of two, so no
    // bit overlaps another.
    mod.perms = 256 | 2 | 16 | 32 | 1048576 | 4194304;
    mod.position = 1;
    club.roles.append(mod);
    // Taken by reference: a copy would leave the channels in the snapshot unchanged. The value is
    // a single bit, 2 to the power 23.
    for (model::Chat &channel : club.channels)
        channel.myPerms = 8388608;
    for (const auto &[id, name] : {std::pair{"1002", "Борис Иванов"}, std::pair{"1003", "Вера Петрова"}}) {
        model::VoiceState state;
        state.channelId = QStringLiteral("gch_lounge");
        state.userId = QString::fromLatin1(id);
        state.name = QString::fromUtf8(name);
        state.present = true;
        // Of the two people in the lounge only 1003 is muted, so the stage shows both microphone
        // states.
        state.muted = QLatin1String(id) == QLatin1String("1003");
        club.voiceStates.append(state);
    }
    // Added only when roles, permissions and voice states are complete. The member list and the
    // audit log are separate fields of the fake and are filled afterwards.
    guilds.add(club);
    guilds.add(FakeGuilds::snapshotOf(QStringLiteral("gd2"), QStringLiteral("Кино по пятницам")));

    const auto member = [](const char *id, const char *name, const char *initials, QStringList roles = {}) {
        model::GuildMemberInfo m;
        m.userId = QString::fromLatin1(id);
        m.name = QString::fromUtf8(name);
        m.initials = QString::fromUtf8(initials);
        m.roleIds = std::move(roles);
        return m;
    };
    // The same id and name that the voice ports give for the user, so the member list and the
    // voice side agree on who is who.
    model::GuildMemberInfo own = member("1001", "Алиса Смирнова", "АС");
    own.owner = true;
    guilds.memberLists.insert(kGuild,
        {own, member("1002", "Борис Иванов", "БИ", {QStringLiteral("role_mod")}), member("1003", "Вера Петрова", "ВП"),
            member("1004", "Глеб Орлов", "ГО")});
    // The banned person is not in the member list above, while the one timed out still is.
    guilds.audit = {{QStringLiteral("Алиса Смирнова"), QStringLiteral("ban"), QStringLiteral("Дина Лис"), QString()},
        {QStringLiteral("Борис Иванов"), QStringLiteral("timeout"), QStringLiteral("Глеб Орлов"),
            QStringLiteral("5 мин")}};
}

// Starts a whole app for one picture and tears it down at the end, so no state leaks from screen
// to screen. True only if the picture was saved and the accessibility check held.
bool shoot(const Screen &screen, bool dark, const QString &folder)
{
    app::AppStartup startup(&gallery::galleryState);
    // The voice side is wired with the state, before the window's views look for it, as the app does.
    state::GuildVoice *voice = nullptr;
    // The callback writes to the local `voice` by reference, so the pointer is read only after
    // startMain() has returned.
    startup.setWiring([&voice](state::AppState &app, app::SessionGate &gate) {
        state::GuildVoicePort port;
        port.userId = [] { return QStringLiteral("1001"); };
        port.userName = [] { return QStringLiteral("Алиса Смирнова"); };
        // The lambda captures nothing, so its coroutine does not depend on the lambda object
        // staying alive.
        port.joinVoice = [](QString, QString) -> QCoro::Task<std::optional<model::VoiceJoin>> {
            co_return model::VoiceJoin{QStringLiteral("wss://room.local"), QStringLiteral("token"), true};
        };
        // Hands out a StillRoom whatever the join answered, so the address and token above are
        // never used to connect.
        port.createRoom = [](const QString &, const QString &, const QString &, const model::VoiceJoin &) {
            return std::unique_ptr<state::VoiceRoom>(new StillRoom);
        };
        voice = new state::GuildVoice(std::move(port)); // owned by the guild state once attached
        voice->attach(*app.guilds(), *app.nav(), *app.overlays());
        gate.setStatus(app::SessionGate::Status::SignedIn);
    });
    app::WindowFacility facility;
    // `startup` is captured by reference. It is declared before the facility and therefore
    // destroyed after it.
    facility.setMainEntry([&startup](app::WindowHost &host, const QJsonObject &) { return startup.runMain(host); });
    app::WindowHost *host = facility.startMain();
    QQuickView *view = host->view();
    state::AppState &app = *startup.appState();
    gallery::useEnglish(&app);
    FakeGuilds guilds;
    seedGuilds(guilds);
    app.guilds()->setBackend(&guilds);
    // Declared after `guilds`, so it runs first on every way out: the state lets go of the backend
    // before the fake is destroyed.
    const auto detachGuilds = qScopeGuard([&app] { app.guilds()->setBackend(nullptr); });
    // Stays null if the wiring never ran; Ctx below needs a real object to refer to.
    if (!voice) {
        std::printf("FAILED %s: no voice side\n", screen.name);
        return false;
    }

    widgets::ViewEnv::of(host->engine())->setReduceMotion(true);
    app.settings()->setReduceMotion(true);
    gallery::useTheme(app, dark);
    gallery::seedChats(app);
    // Asked for only now that the backend is set and seeded. The answer arrives while the event
    // loop runs in settle().
    state::detach(app.guilds()->sync(), QStringLiteral("Gallery"));
    view->resize(QSize(1180, 760));
    settle(400);
    Ctx ctx{app, *view, *voice};
    screen.setUp(ctx);
    settle(900);
    // The "rail" screen in dark gives guilds-rail-dark.png.
    const QString file
        = QStringLiteral("%1/guilds-%2-%3.png")
              .arg(folder, QString::fromLatin1(screen.name), dark ? QStringLiteral("dark") : QStringLiteral("light"));
    gallery::recordTexts(view, QStringLiteral("guilds-") + QLatin1String(screen.name));
    const bool saved = view->grabWindow().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    // Worked out before the return, so the check runs even when the picture could not be saved.
    const bool named = gallery::accessHolds(view, QFileInfo(file).completeBaseName());
    // Leaves while the state, the ports and the window still exist, and the short wait lets the
    // detached task run before they are destroyed.
    if (voice->joined())
        state::detach(voice->leaveVoice(), QStringLiteral("Gallery"));
    settle(100);
    return saved && named;
}

} // namespace

int main(int argc, char *argv[])
{
    // Leaves only the text of Qt's log lines. Set before the application object, so start-up
    // messages follow it too.
    qSetMessagePattern(QStringLiteral("%{message}"));
    // Must exist before the fonts are loaded, since Qt's font database needs a running GUI
    // application.
    QGuiApplication application(argc, argv);
    auth::loadIconFont();
    app::applyAppFont();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zelmor-screens");
    // A second argument shoots only the screens whose names ("guilds-rail", ...) start with it.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(folder);
    bool ok = true;
    for (const Screen &screen : screens()) {
        // Without a second argument every name passes. "guilds-settings" picks the roles, bans and
        // audit pages.
        if (!(QStringLiteral("guilds-") + QLatin1String(screen.name)).startsWith(only))
            continue;
        // shoot() stands before `&& ok`, so a failed picture does not stop the later ones from
        // being drawn; it only makes the exit code 1.
        for (const bool dark : {true, false})
            // Names and roles are the same in both colours.
            if ((dark || !gallery::checkingDarkOnly()) && !gallery::skipInEnglish(dark, {}, {}))
                ok = shoot(screen, dark, folder) && ok;
    }
    return ok ? 0 : 1;
}
