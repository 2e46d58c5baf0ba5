// Guilds in the real main windows against the real local service: Anna creates a guild from a template and
// invites Boris by link, Boris joins through the preview; Anna turns sending off for @everyone and Boris's
// window, told by the guild event, refuses to send while the service refuses a forged send; messages move
// the rail's badges; Vera joins too and Anna times her out from the member list; the audit log lists the
// steps; a channel post's comment thread opens in Boris's window and takes his comment.
#include "LocalAppHarness.h"

#include "app/SessionGate.h"
#include "localservice/Secrets.h"
#include "services/ChatOperations.h"
#include "services/GuildOperations.h"
#include "services/ServerSession.h"
#include "state/AppState.h"
#include "state/admin/AdminState.h"
#include "state/auth/AuthController.h"
#include "state/chatlist/FolderState.h"
#include "state/guilds/GuildState.h"
#include "state/guilds/GuildVoice.h"
#include "state/messages/DiscussionState.h"
#include "state/navigation/NavigationState.h"
#include "support/QmlHarness.h"
#include "widgets/ViewEnv.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// Three windows share one process and only the active one takes keys: the window clicked in becomes the
// active one first, so a field it focuses receives what is typed next.

// A tap on the scrim of an overlay, beside its panel (the window's own corner belongs to the window chrome).
void tapScrim(LocalApp &app, const QString &overlayName)
{
    QQuickItem *overlay = app.find(overlayName);
    ASSERT_TRUE(overlay) << overlayName.toStdString();
    QTest::mouseClick(
        app.window(), Qt::LeftButton, {}, overlay->mapToScene(QPointF(30, overlay->height() - 30)).toPoint());
}

bool signInVera(LocalApp &app)
{
    auto run = [](state::AuthController &c) -> QCoro::Task<> {
        co_await c.login(kVera.email, kVera.password);
        const std::string code = localservice::secrets::totpCode(kVeraTotpSecret, QDateTime::currentSecsSinceEpoch());
        co_await c.verifyTotp(QString::fromStdString(code));
    };
    QCoro::waitFor(run(app.auth()));
    return QTest::qWaitFor(
        [&] {
            return app.gate().screen() == app::SessionGate::Screen::Shell && app.find(QStringLiteral("sidebar"), 0);
        },
        15000);
}

QStringList auditActions(LocalApp &app, const QString &guildId)
{
    QStringList out;
    for (const model::AuditEntry &e : QCoro::waitFor(app.appState().guilds()->auditLog(guildId)))
        out << e.action;
    return out;
}

} // namespace

TEST(GuildsLocal, CreateInviteJoinRightsBadgesTimeOutAuditAndComments)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    LocalApp boris(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(boris.signInDirect(kBoris));
    state::GuildState *annaGuilds = anna.appState().guilds();
    state::GuildState *borisGuilds = boris.appState().guilds();
    ASSERT_TRUE(QTest::qWaitFor([&] { return annaGuilds->loaded() && annaGuilds->guilds().size() == 1; }, 10000));

    // Anna: "+" on the rail, a name, the gaming template, "Создать сервер".
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("railAdd")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("guildName")));
    anna.type(QStringLiteral("Клан"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("template_gaming")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("createGuildButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return annaGuilds->guilds().size() == 2 && !annaGuilds->createOpen(); }, 10000));
    const QString guildId = annaGuilds->activeGuildIdText();
    ASSERT_FALSE(guildId.isEmpty());
    ASSERT_TRUE(annaGuilds->activeSnapshot());
    EXPECT_EQ(anna.appState().nav()->active(), annaGuilds->activeSnapshot()->channels.first().id); // "лобби"
    ASSERT_TRUE(anna.find(QStringLiteral("rail_") + guildId));

    // The invite: the guild menu's "Пригласить" makes a link.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("guildHeader")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuInvite")));
    QQuickItem *link = anna.find(QStringLiteral("inviteLink"));
    ASSERT_TRUE(link);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->property("text").toString().contains(u'/'); }, 5000));
    const QString shortLink = link->property("text").toString();
    tapScrim(anna, QStringLiteral("inviteDialog")); // the scrim closes the dialog
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("inviteDialog"), 0); }, 3000));

    // Boris: "+" → "Войти по приглашению", the link, "Продолжить" shows the preview, "Войти" joins.
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("railAdd")));
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("segmentJoin")));
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("inviteField")));
    boris.type(QStringLiteral("https://") + shortLink);
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("joinGuildButton")));
    ASSERT_TRUE(boris.find(QStringLiteral("invitePreview")));
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("joinGuildButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return borisGuilds->activeGuildIdText() == guildId; }, 10000));
    EXPECT_FALSE(borisGuilds->createOpen());
    const QString lobby = borisGuilds->activeSnapshot()->channels.first().id;
    const QString clips = borisGuilds->activeSnapshot()->channels.at(1).id;
    EXPECT_EQ(boris.appState().nav()->active(), lobby);

    // Vera joins by the same link (through her state, the dialog is Boris's above).
    LocalApp vera(service);
    ASSERT_TRUE(signInVera(vera));
    const QString slug = shortLink.section(u'/', -1);
    ASSERT_TRUE(QCoro::waitFor(vera.appState().guilds()->joinBySlug(slug)));

    // Badges: Boris writes in "клипы" while Anna looks at "лобби"; a mention counts first.
    auto borisClient = service.client(kBoris);
    ASSERT_TRUE(borisClient);
    ASSERT_TRUE(borisClient->send(clips, QStringLiteral("первый клип")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return annaGuilds->guildUnread(guildId) == 1; }, 10000));
    ASSERT_TRUE(borisClient->send(clips, QStringLiteral("@anna смотри")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return annaGuilds->guildMentions(guildId) == 1; }, 10000));
    QQuickItem *railButton = anna.find(QStringLiteral("rail_") + guildId);
    ASSERT_TRUE(railButton);
    QQuickItem *badge = findItem(railButton, QStringLiteral("badge"));
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());

    // Anna turns "Отправлять сообщения" off for @everyone in the role editor.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("guildHeader")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuSettings")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("role_") + guildId));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("perm_256")));
    // Boris's window reloads the guild on its event: his channel no longer lets him write.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto ch = borisGuilds->channelById(lobby);
            return ch && (ch->myPerms & 256) == 0;
        },
        10000));
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("composerField")));
    boris.type(QStringLiteral("можно?"));
    QTest::keyClick(boris.window(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return boris.appState().toast() == QStringLiteral("Вы не можете писать в этой группе"); }, 3000));
    EXPECT_FALSE(borisClient->send(lobby, QStringLiteral("в обход"))); // the service refuses the forged send
    ASSERT_TRUE(anna.find(QStringLiteral("settingsWide"))); // 1180 px: the wide layout
    tapScrim(anna, QStringLiteral("guildSettingsScreen")); // the scrim closes the settings
    ASSERT_TRUE(QTest::qWaitFor([&] { return !annaGuilds->settingsGuildId().has_value(); }, 3000));

    // Anna times Vera out for 5 minutes from the member list (shown again, it lists Vera who came later).
    QCoro::waitFor(annaGuilds->openGuild(QStringLiteral("guild_zelmor")));
    QCoro::waitFor(annaGuilds->openGuild(guildId));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("member_u3")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuTimeout")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &m : QCoro::waitFor(annaGuilds->members(guildId)))
                if (m.userId == QLatin1String("u3"))
                    return m.timeoutUntil > QDateTime::currentMSecsSinceEpoch() + 200000;
            return false;
        },
        10000));
    // Her row shows the clock without the list being opened again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *row = anna.find(QStringLiteral("member_u3"), 0);
            QQuickItem *clock = row ? findItem(row, QStringLiteral("timeoutClock")) : nullptr;
            return clock && clock->isVisible();
        },
        5000));

    // The audit logs list each step, newest first.
    const QStringList steps = auditActions(anna, guildId);
    for (const char *step : {"guild_create", "invite_create", "member_join", "role_update", "timeout"})
        EXPECT_TRUE(steps.contains(QString::fromLatin1(step))) << step << " in " << steps.join(u',').toStdString();
    EXPECT_EQ(steps.first(), QStringLiteral("timeout")); // newest first

    // A channel post's comment thread: Anna links the seeded group as the discussion of the seeded channel;
    // Boris opens the thread of a post and comments.
    ASSERT_TRUE(
        QCoro::waitFor(anna.appState().admin()->setDiscussionGroup(QStringLiteral("c5"), QStringLiteral("g4"))));
    auto posts = borisClient->history(QStringLiteral("c5"));
    ASSERT_FALSE(posts.messages.empty());
    const QString postId = *posts.messages.back().id;
    QCoro::waitFor(boris.appState().discussion()->open(QStringLiteral("c5"), postId));
    ASSERT_EQ(boris.appState().nav()->active(), QStringLiteral("g4"));
    const QString rootId = boris.appState().discussion()->openThreadRootId();
    ASSERT_FALSE(rootId.isEmpty());
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("composerField")));
    boris.type(QStringLiteral("Мой комментарий"));
    QTest::keyClick(boris.window(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto thread = QCoro::waitFor(borisClient->client->chats().getThread(QStringLiteral("g4"), rootId));
            if (!thread.ok())
                return false;
            for (const auto &m : thread.value->messages)
                if (m.text == QStringLiteral("Мой комментарий") && m.threadRootId() == rootId)
                    return true;
            return false;
        },
        10000));

    // Voice: Anna joins the voice channel from its row, Boris and Vera through their states, and Vera mutes.
    // Anna's row and stage list all three; her plate names Boris, the one unmuted other, as speaking.
    QCoro::waitFor(annaGuilds->openGuild(guildId));
    QString voiceId;
    for (const model::Chat &c : annaGuilds->snapshot(guildId)->channels)
        if (c.kind == QLatin1String("guild_voice"))
            voiceId = c.id;
    ASSERT_FALSE(voiceId.isEmpty());
    state::GuildVoice *annaVoice = state::GuildVoice::of(annaGuilds);
    ASSERT_TRUE(annaVoice);
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("voiceJoin_") + voiceId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return annaVoice->joined() && annaVoice->stageOpen(); }, 10000));
    QCoro::waitFor(state::GuildVoice::of(borisGuilds)->joinVoice(guildId, voiceId));
    state::GuildVoice *veraVoice = state::GuildVoice::of(vera.appState().guilds());
    QCoro::waitFor(veraVoice->joinVoice(guildId, voiceId));
    QCoro::waitFor(veraVoice->toggleMute());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto in = annaVoice->voiceIn(voiceId);
            return in.size() == 3 && in.at(2).userId == QLatin1String("u3") && in.at(2).muted;
        },
        10000));
    const QString borisName = annaVoice->voiceIn(voiceId).at(1).name;
    EXPECT_EQ(annaVoice->speakingName(), borisName);
    QQuickItem *card = anna.find(QStringLiteral("voiceCard_") + voiceId);
    ASSERT_TRUE(card);
    EXPECT_EQ(findItem(card, QStringLiteral("voiceCount"))->property("text").toString(), QStringLiteral("3"));
    for (const char *user : {"u1", "u2", "u3"})
        EXPECT_TRUE(anna.find(QStringLiteral("voiceTile_") + QLatin1String(user))) << user;
    EXPECT_TRUE(findItem(anna.find(QStringLiteral("voiceTile_u3")), QStringLiteral("tileMuted"))->isVisible());
    QQuickItem *speaking = anna.find(QStringLiteral("plateSpeaking"));
    ASSERT_TRUE(speaking);
    EXPECT_EQ(speaking->property("text").toString(), QStringLiteral("Говорит: ") + borisName);
    // Leaving takes Anna out of every window's list.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("stageLeave")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !annaVoice->joined() && state::GuildVoice::of(borisGuilds)->voiceIn(voiceId).size() == 2; },
        10000));

    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

namespace {

void shoot(LocalApp &app, const QString &name)
{
    const QString folder = qEnvironmentVariable("ZELMOR_SCREENS", QStringLiteral("/tmp/zelmor-screens"));
    QDir().mkpath(folder);
    auto *env = widgets::ViewEnv::of(app.window()->engine());
    for (const QSize size : {QSize(1180, 760), QSize(940, 620)}) {
        app.window()->resize(size);
        for (const bool dark : {true, false}) {
            env->setDark(dark);
            QTest::qWait(600); // the first change of look takes longer to settle under software GL
            const QImage image = app.window()->grabWindow();
            const QString file = QStringLiteral("%1/guilds-%2-%3-%4.png")
                                     .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(size.width());
            EXPECT_TRUE(image.save(file)) << file.toStdString();
        }
    }
    app.window()->resize(1180, 760);
}

} // namespace

// The guild screens as pictures (scripts/screens.sh runs it): the rail with the chat folders, guilds and
// badges; the channel sidebar with channel badges, a collapsed category and voice rows; the member list and
// its menu; the guild menu; the settings pages with the role editor; the dialogs; the voice stage and the
// connected plate in both sidebars; light and dark at both sizes.
// Boris is in the seeded voice channel when Anna, the owner, deletes it: his voice session ends with it, with no
// nameless plate left until leave is pressed.
TEST(GuildsLocal, DeletingTheVoiceChannelOneIsInEndsTheVoiceSession)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto anna = service.client(kAnna);
    ASSERT_TRUE(anna);
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    state::GuildState *guilds = boris.appState().guilds();
    const QString guildId = QStringLiteral("guild_zelmor");
    const QString voiceId = QStringLiteral("gch_voice");
    ASSERT_TRUE(QTest::qWaitFor([&] { return guilds->snapshot(guildId) != nullptr; }, 10000));
    QCoro::waitFor(guilds->openGuild(guildId));
    state::GuildVoice *voice = state::GuildVoice::of(guilds);
    ASSERT_TRUE(voice);
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("voiceJoin_") + voiceId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice->joined(); }, 10000));
    voice->closeStage();
    ASSERT_TRUE(boris.find(QStringLiteral("voicePlate"), 5000));

    ASSERT_TRUE(QCoro::waitFor(anna->client->guilds().deleteGuildChannel(guildId, voiceId)).ok());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !voice->joined(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boris.find(QStringLiteral("voicePlate"), 0); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boris.find(QStringLiteral("voiceRow_") + voiceId, 0); }, 5000));
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

TEST(GuildsGallery, DISABLED_Screens)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    state::GuildState *guilds = anna.appState().guilds();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guilds->loaded() && !guilds->guilds().isEmpty(); }, 10000));
    const QString guild = QStringLiteral("guild_zelmor");
    auto borisClient = service.client(kBoris);
    ASSERT_TRUE(borisClient);

    // The chat list with its folders on the rail, and the guild's badge: a mention counts first.
    anna.appState().folders()->createFolder(QStringLiteral("Работа"), QStringLiteral("#3BA7E8"), QStringLiteral("💼"));
    anna.appState().folders()->createFolder(QStringLiteral("Друзья"), QStringLiteral("#FF8A3D"), QStringLiteral("🎉"));
    ASSERT_TRUE(borisClient->send(QStringLiteral("gch_dev"), QStringLiteral("@anna глянь сборку")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return guilds->guildMentions(guild) == 1; }, 10000));
    ASSERT_TRUE(anna.find(QStringLiteral("railFolderSettings")));
    QTest::qWait(500);
    shoot(anna, QStringLiteral("rail-chats"));

    QCoro::waitFor(guilds->openGuild(guild));
    ASSERT_TRUE(anna.find(QStringLiteral("channelList")));
    ASSERT_TRUE(anna.find(QStringLiteral("memberList")));
    ASSERT_TRUE(borisClient->send(QStringLiteral("gch_offtopic"), QStringLiteral("кто на обед?")));
    ASSERT_TRUE(anna.find(QStringLiteral("channelBadge"), 10000));
    QTest::qWait(500);
    shoot(anna, QStringLiteral("guild"));
    guilds->toggleCatCollapsed(guild, QStringLiteral("cat_info"));
    shoot(anna, QStringLiteral("collapsed"));
    guilds->toggleCatCollapsed(guild, QStringLiteral("cat_info"));

    // The member list's menu on Vera.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("member_u3")));
    ASSERT_TRUE(anna.find(QStringLiteral("menuTimeout")));
    shoot(anna, QStringLiteral("member-menu"));
    QTest::keyClick(anna.window(), Qt::Key_Escape);
    if (anna.find(QStringLiteral("menuTimeout"), 300))
        tapScrim(anna, QStringLiteral("memberMenu"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("menuTimeout"), 0); }, 3000));

    // The guild menu and its dialogs: invite, a new channel, a new category; deleting a channel from its row.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("guildHeader")));
    shoot(anna, QStringLiteral("menu"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuInvite")));
    QTest::qWait(500);
    shoot(anna, QStringLiteral("invite"));
    tapScrim(anna, QStringLiteral("inviteDialog")); // the scrim closes the dialog
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("inviteDialog"), 0); }, 3000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("guildHeader")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuCreateChannel")));
    ASSERT_TRUE(anna.find(QStringLiteral("namePrompt")));
    shoot(anna, QStringLiteral("prompt-channel"));
    tapScrim(anna, QStringLiteral("namePrompt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("namePrompt"), 0); }, 3000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("guildHeader")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuCreateCategory")));
    ASSERT_TRUE(anna.find(QStringLiteral("namePrompt")));
    shoot(anna, QStringLiteral("prompt-category"));
    tapScrim(anna, QStringLiteral("namePrompt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("namePrompt"), 0); }, 3000));
    QQuickItem *offtopic = anna.find(QStringLiteral("channel_gch_offtopic"));
    ASSERT_TRUE(offtopic);
    QTest::mouseClick(anna.window(), Qt::RightButton, {}, anna.centreOf(offtopic));
    ASSERT_TRUE(anna.find(QStringLiteral("deleteChannelDialog")));
    shoot(anna, QStringLiteral("delete-channel"));
    tapScrim(anna, QStringLiteral("deleteChannelDialog"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("deleteChannelDialog"), 0); }, 3000));

    // Vera is banned for the bans page to list someone.
    QCoro::waitFor(guilds->banMember(guild, QStringLiteral("u3")));
    guilds->openSettings(guild);
    guilds->selectRole(QStringLiteral("role_mod"));
    QTest::qWait(300);
    shoot(anna, QStringLiteral("settings-roles"));
    guilds->setSettingsSection(QStringLiteral("audit"));
    QTest::qWait(500);
    shoot(anna, QStringLiteral("settings-audit"));
    guilds->setSettingsSection(QStringLiteral("bans"));
    QTest::qWait(500);
    shoot(anna, QStringLiteral("settings-bans"));
    guilds->closeSettings();
    guilds->openCreate(false);
    shoot(anna, QStringLiteral("create"));
    guilds->closeCreate();
    guilds->openCreate(true);
    shoot(anna, QStringLiteral("join"));
    guilds->closeCreate();

    // Voice: Boris is in the seeded voice channel and Anna joins: the stage over the chat, then the row's
    // card and the connected plate in the channel sidebar and in the chat list's sidebar.
    const QString voiceId = QStringLiteral("gch_voice"); // the seeded voice channel
    ASSERT_TRUE(QCoro::waitFor(borisClient->client->guilds().joinVoice(guild, voiceId)).ok());
    state::GuildVoice *voice = state::GuildVoice::of(guilds);
    ASSERT_TRUE(voice);
    QCoro::waitFor(voice->joinVoice(guild, voiceId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice->voiceIn(voiceId).size() == 2; }, 10000));
    shoot(anna, QStringLiteral("voice-stage"));
    voice->closeStage();
    shoot(anna, QStringLiteral("voice-sidebar"));
    guilds->exitGuild();
    QTest::qWait(500);
    shoot(anna, QStringLiteral("voice-chats"));
    QCoro::waitFor(voice->leaveVoice());
}
