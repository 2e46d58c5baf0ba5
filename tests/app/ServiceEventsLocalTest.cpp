// What the local service tells one account's window about another account, seen in real main windows: who is
// online (Anna's app in a second process comes and goes, SIGKILLed once), who is in a voice room (dropped when
// the app that joined is killed, left on a normal quit), and a pin that goes with its deleted message.
#include "AppPeer.h"
#include "LocalAppHarness.h"

#include "app/windows/AppRun.h"
#include "state/AppState.h"
#include "state/guilds/GuildState.h"
#include "state/guilds/GuildVoice.h"
#include "state/messages/SavedTagsState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "support/QmlHarness.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

constexpr auto kPeerFilter = "ServiceEventsPeer.DISABLED_Serve";
const QString kGuild = QStringLiteral("guild_zelmor");
const QString kVoice = QStringLiteral("gch_voice");
const QString kSharedGroup = QStringLiteral("g4"); // Anna (its owner), Boris and Vera

// The second app: one "peer: ..." answer per command.
//   voice <guild> <channel>   joins the voice channel                        -> joined | failed
//   quit-app                  quits as the runner does (leaves the voice room first), then ends
void servePeer()
{
    const LocalApp::ChannelMaker channel = peerChannel();
    if (!channel) {
        peerSay("failed cert");
        return;
    }
    auto app = std::make_unique<LocalApp>(channel);
    if (!app->window() || !app->signInDirect(peerAccount())) {
        peerSay("failed sign-in");
        return;
    }
    peerSay("ready");
    bool quit = false;
    servePeerCommands([&](const std::string &line) {
        if (quit)
            return;
        const QStringList words = QString::fromStdString(line).split(u' ');
        if (words.value(0) == QLatin1String("voice") && words.size() == 3) {
            state::GuildVoice *voice = state::GuildVoice::of(app->appState().guilds());
            if (voice)
                QCoro::waitFor(voice->joinVoice(words[1], words[2]));
            peerSay(voice && voice->joined() ? "joined" : "failed");
        } else if (words.value(0) == QLatin1String("quit-app")) {
            QCoro::waitFor(app::leaveBeforeQuit(&app->appState()));
            app.reset();
            quit = true;
            peerSay("quit");
        } else {
            peerSay("failed unknown");
        }
    });
}

// The member row of the guild's member list: whether it shows the user online (the group and the dot).
std::optional<bool> shownOnline(LocalApp &app, const QString &userId)
{
    QQuickItem *button = app.find(QStringLiteral("member_") + userId, 0);
    QQuickItem *row = button ? button->parentItem() : nullptr;
    if (!row)
        return std::nullopt;
    return row->property("online").toBool() && !row->property("dimmed").toBool();
}

bool shownInVoice(LocalApp &app, const QString &userId)
{
    return app.find(QStringLiteral("voiceFace_") + userId, 0) != nullptr;
}

// The open chat's message with this id in the window's state, or none.
state::MessagePtr shown(LocalApp &app, const QString &chatId, const QString &id)
{
    return app.appState().history()->findById(chatId, id);
}

bool bringForward(LocalApp &app)
{
    app.window()->requestActivate();
    return QTest::qWaitForWindowActive(app.window(), 5000);
}

// A right click on the message's bubble (brought to the middle of the list), then a click on the menu's row.
bool fromMenu(LocalApp &app, const QString &messageId, const QString &rowKey)
{
    QQuickItem *list = app.find(QStringLiteral("messageList"));
    const auto &rows = app.appState().history()->model()->messages();
    int index = 0;
    while (index < int(rows.size()) && rows[size_t(index)]->id != messageId)
        ++index;
    if (!list || index == int(rows.size()) || !bringForward(app))
        return false;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1 /* ListView.Center */));
    QCoreApplication::processEvents();
    QQuickItem *row = app.find(QStringLiteral("messageRow_") + messageId);
    QQuickItem *bubble = row ? findItem(row, QStringLiteral("bubble")) : nullptr;
    if (!bubble)
        return false;
    QTest::mouseClick(app.window(), Qt::RightButton, {}, app.centreOf(bubble));
    QQuickItem *item = app.find(QStringLiteral("ctx_") + rowKey);
    if (!item)
        return false;
    QTest::qWait(260); // the menu grows out of the pointer; a click lands where it rests
    app.click(item);
    return true;
}

} // namespace

TEST(ServiceEventsPeer, DISABLED_Serve)
{
    servePeer();
}

// Boris watches the guild's member list and voice room while Anna's app starts, joins the voice room, is
// killed, starts again, joins and quits.
TEST(ServiceEventsLocal, PresenceAndVoiceFollowTheOtherAppsStreams)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    state::GuildState *guilds = boris.appState().guilds();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guilds->loaded() && !guilds->guilds().isEmpty(); }, 10000));
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("rail_") + kGuild));
    ASSERT_TRUE(boris.find(QStringLiteral("memberList"), 10000));

    // Alone: Boris online in his own list, Anna not.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownOnline(boris, QStringLiteral("u2")) == true; }, 10000));
    EXPECT_EQ(shownOnline(boris, QStringLiteral("u1")), false);

    const auto annaOnline = [&](bool online) {
        return QTest::qWaitFor(
            [&] {
                const model::Chat *dm = boris.appState().chatStore()->find(kAnnaBorisChat);
                return shownOnline(boris, QStringLiteral("u1")) == online && dm && dm->online == online;
            },
            10000);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "killed" : "quit");
        Peer anna;
        ASSERT_TRUE(anna.start(service, kAnna, kPeerFilter));
        EXPECT_TRUE(annaOnline(true)) << "Anna's app is up: online in the list and in the direct chat";
        ASSERT_EQ(anna.ask(QStringLiteral("voice ") + kGuild + u' ' + kVoice), QStringLiteral("joined"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownInVoice(boris, QStringLiteral("u1")); }, 10000));
        if (round == 0) {
            anna.kill(); // no leave: the service sees the stream go
        } else {
            const int leaves = service.countLines(QStringLiteral("GuildService/LeaveVoice user=u1 status=0"));
            EXPECT_EQ(anna.ask(QStringLiteral("quit-app")), QStringLiteral("quit"));
            EXPECT_TRUE(service.waitForLines(QStringLiteral("GuildService/LeaveVoice user=u1 status=0"), leaves + 1));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shownInVoice(boris, QStringLiteral("u1")); }, 10000))
            << "Anna's app is gone: she is out of the voice room";
        EXPECT_TRUE(annaOnline(false)) << "and offline";
    }
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

// Whether the chat's row in the sidebar draws its green presence dot (its pixels, not only its flag); none while
// the row is not on screen.
std::optional<bool> rowDotDrawn(LocalApp &app, const QString &chatId)
{
    QQuickItem *row = app.find(QStringLiteral("chatRow_") + chatId, 0);
    if (!row)
        return std::nullopt;
    QQuickItem *dot = findItem(row, QStringLiteral("presenceDot"));
    if (!dot || !dot->isVisible())
        return false;
    const QImage shot = app.window()->grabWindow();
    const QPointF centre = dot->mapToScene(QPointF(dot->width() / 2, dot->height() / 2));
    const QColor drawn = shot.pixelColor((centre * shot.devicePixelRatio()).toPoint());
    const QColor online = dot->property("color").value<QColor>();
    return std::abs(drawn.red() - online.red()) < 40 && std::abs(drawn.green() - online.green()) < 40
        && std::abs(drawn.blue() - online.blue()) < 40;
}

// Boris's window while the service goes away and comes back, Anna online the whole time on her own device:
// meanwhile nobody shows online, neither in the chat list nor in the guild's member list; the guild opened
// again meanwhile lists its members once the service is back, and Anna is online again in both.
TEST(ServiceEventsLocal, WhileTheServiceIsAwayNobodyShowsOnlineAndTheMembersComeBack)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto anna = service.client(kAnna);
    ASSERT_TRUE(anna);
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    state::GuildState *guilds = boris.appState().guilds();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guilds->loaded() && !guilds->guilds().isEmpty(); }, 10000));
    const auto showGuild = [&] {
        return boris.clickNamed(QStringLiteral("rail_") + kGuild) && boris.find(QStringLiteral("channelList"));
    };
    const auto showChats = [&] {
        return boris.clickNamed(QStringLiteral("railChats")) && boris.find(QStringLiteral("chatRow_") + kAnnaBorisChat);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowDotDrawn(boris, kAnnaBorisChat) == true; }, 10000));
    ASSERT_TRUE(showGuild());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownOnline(boris, QStringLiteral("u1")) == true; }, 10000));

    service.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownOnline(boris, QStringLiteral("u1")) == false; }, 20000))
        << "the member list's dot is off while the service is away";
    ASSERT_TRUE(showChats());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowDotDrawn(boris, kAnnaBorisChat) == false; }, 5000))
        << "and the chat list's";
    // The guild opened again while the service is away: its member list cannot come yet.
    ASSERT_TRUE(showGuild());
    QTest::qWait(1500);
    EXPECT_NE(shownOnline(boris, QStringLiteral("u1")), true);

    ASSERT_TRUE(service.start({}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownOnline(boris, QStringLiteral("u2")).has_value(); }, 30000))
        << "the member list came once the service was back";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownOnline(boris, QStringLiteral("u1")) == true; }, 30000));
    ASSERT_TRUE(showChats());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowDotDrawn(boris, kAnnaBorisChat) == true; }, 30000));
    // Pictures asked for while the service was gone fail to load, and the image views say so; nothing else.
    QStringList warnings = boris.warnings();
    warnings.removeIf([](const QString &line) { return line.contains(QLatin1String("Image: MediaFetchException")); });
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// Anna pins her message in the group and deletes it for everyone: the pinned bar leaves both windows.
TEST(ServiceEventsLocal, APinGoesWithItsDeletedMessageInBothWindows)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    LocalApp boris(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(boris.signInDirect(kBoris));
    auto annaElsewhere = service.client(kAnna);
    ASSERT_TRUE(annaElsewhere);
    const auto note = annaElsewhere->send(kSharedGroup, QStringLiteral("Встреча в 19:00, не опаздывать"));
    ASSERT_TRUE(note && note->id);
    ASSERT_TRUE(anna.openChat(kSharedGroup));
    ASSERT_TRUE(boris.openChat(kSharedGroup));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(anna, kSharedGroup, *note->id) != nullptr; }, 10000));

    ASSERT_TRUE(fromMenu(anna, *note->id, QStringLiteral("pin")));
    for (LocalApp *app : {&anna, &boris}) {
        EXPECT_TRUE(app->find(QStringLiteral("pinnedBar"), 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return app->appState().tags()->hasPinned(); }, 10000));
    }

    ASSERT_TRUE(fromMenu(anna, *note->id, QStringLiteral("delete")));
    QQuickItem *everyone = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            everyone = anna.findWhere([](QQuickItem *item) {
                return item->objectName() == QLatin1String("deleteForEveryone") && item->isVisible();
            });
            return everyone != nullptr;
        },
        5000));
    anna.click(everyone);
    for (LocalApp *app : {&anna, &boris}) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(*app, kSharedGroup, *note->id) == nullptr; }, 10000));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !app->appState().tags()->hasPinned() && !app->find(QStringLiteral("pinnedBar"), 0); }, 10000))
            << "the pinned bar stays after its message went";
    }
    // A sync later brings no pin back.
    for (const model::Chat &c : annaElsewhere->chats()) {
        if (c.id == kSharedGroup) {
            EXPECT_TRUE(c.pinnedMessageId.isEmpty());
        }
    }
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}
