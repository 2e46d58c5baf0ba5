// The own profile, settings, the emoji status and another person's profile reached from the wide window as a
// user reaches them: the drawer's entries, the settings rail's status badge with its picker and the custom emoji
// dialog, a chat header's title; checked in the window and at the service.
#include "LocalAppHarness.h"

#include "features/common/EmojiStatusLook.h"
#include "gen/ServiceClients.h"
#include "services/ChatOperations.h"
#include "services/ServerSession.h"
#include "services/playback/PlaybackService.h"
#include "state/AppState.h"
#include "state/auth/AuthController.h"
#include "state/navigation/NavigationState.h"
#include "state/settings/SettingsState.h"
#include "state/stickers/StickerState.h"
#include "state/stores/ChatStore.h"

#include "auth.pb.h"

#include <QDateTime>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

using namespace apptest;

namespace {

// What the views of these paths printed (the seeded avatar pictures have warnings of their own).
QStringList ownWarnings(const LocalApp &app)
{
    QStringList out;
    for (const QString &line : app.warnings())
        for (const char *part : {"Profile", "Settings", "Drawer", "EmojiStatus", "ChatHeader", "ActivityCard",
                 "PublicPreview", "TitleBar", "SharedMedia"})
            if (line.contains(QLatin1String(part))) {
                out << line;
                break;
            }
    return out;
}

// Opens the drawer by its menu button and clicks the entry named `entry`.
bool fromDrawer(const LocalApp &app, const QString &entry)
{
    if (!app.clickNamed(QStringLiteral("menuButton")) || !app.find(QStringLiteral("drawerPanel"), 3000))
        return false;
    QQuickItem *panel = app.find(QStringLiteral("drawerPanel"));
    // The panel slides in; a click lands where the entry rests.
    if (!QTest::qWaitFor([&] { return panel->x() > 0; }, 3000))
        return false;
    return app.clickNamed(entry);
}

QString textOf(const LocalApp &app, const QString &objectName, int timeoutMs = 0)
{
    QQuickItem *item = app.find(objectName, timeoutMs);
    return item ? item->property("text").toString() : QStringLiteral("<absent>");
}

// Whether a visible text item of the window shows exactly `text`, or starts with it.
bool showsText(const LocalApp &app, const QString &text)
{
    return app.findWhere([&](QQuickItem *item) {
        return item->isVisible() && item->opacity() > 0 && item->property("text").toString().startsWith(text);
    });
}

template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

TEST(ProfileReachLocal, DrawerOpensSettingsAboutSavedAndTheOwnProfileWithItsEditor)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    anna.appState().settings()->setReduceMotion(true);
    state::AppState &app = anna.appState();

    // Escape closes the open drawer, as a click on its scrim does; the next Escape finds nothing to close.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuButton")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app.nav()->drawerOpen() && anna.find(QStringLiteral("drawerPanel"), 0); }, 3000));
    QQuickItem *drawerPanel = anna.find(QStringLiteral("drawerPanel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawerPanel->isVisible() && drawerPanel->x() > 0; }, 3000));
    QTest::keyClick(anna.window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.nav()->drawerOpen() && !drawerPanel->isVisible(); }, 3000))
        << "Escape left the drawer open";
    QTest::keyClick(anna.window(), Qt::Key_Escape);
    EXPECT_FALSE(app.nav()->drawerOpen());

    // "Настройки": the desktop settings window with its rail, on the account section.
    ASSERT_TRUE(fromDrawer(anna, QStringLiteral("drawerEntry_settings")));
    ASSERT_TRUE(anna.find(QStringLiteral("settingsWindow")));
    EXPECT_TRUE(app.settings()->settingsOpen());
    EXPECT_FALSE(app.nav()->drawerOpen());
    EXPECT_EQ(textOf(anna, QStringLiteral("settingsOwnName"), 3000), app.myName());
    // Its sections and their pages: privacy, then the sessions the service lists, this one marked current.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsNav_privacy")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("privacySessions")));
    EXPECT_EQ(app.settings()->settingsSection(), QStringLiteral("sessions"));
    EXPECT_TRUE(anna.find(QStringLiteral("sessionCurrent"), 10000)) << "the service's sessions";
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsClose")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.settings()->settingsOpen(); }, 3000));

    // "О программе": the settings at their help section.
    ASSERT_TRUE(fromDrawer(anna, QStringLiteral("drawerAbout")));
    ASSERT_TRUE(anna.find(QStringLiteral("settingsWindow")));
    EXPECT_EQ(app.settings()->settingsSection(), QStringLiteral("help"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsClose")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.settings()->settingsOpen(); }, 3000));

    // "Избранное": the saved-messages chat opens; the service holds it.
    ASSERT_TRUE(fromDrawer(anna, QStringLiteral("drawerEntry_saved")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString saved = app.chatList()->savedChatId();
            return !saved.isEmpty() && app.nav()->active() == saved;
        },
        10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return textOf(anna, QStringLiteral("headerName")) == u"Избранное"; }, 5000));
    const QString savedId = app.chatList()->savedChatId();
    auto annaClient = service.client(kAnna);
    ASSERT_TRUE(annaClient);
    bool listed = false;
    for (const model::Chat &c : annaClient->chats())
        listed = listed || c.id == savedId;
    EXPECT_TRUE(listed) << savedId.toStdString();

    // "Мой профиль": the own profile dialog, its pencil opens the editor over it.
    ASSERT_TRUE(fromDrawer(anna, QStringLiteral("drawerEntry_profile")));
    ASSERT_TRUE(anna.find(QStringLiteral("profileModal")));
    EXPECT_FALSE(app.nav()->profileUserId().has_value());
    EXPECT_EQ(textOf(anna, QStringLiteral("presence"), 3000), QStringLiteral("в сети"));
    EXPECT_TRUE(anna.find(QStringLiteral("trackRow"))) << "the own profile offers to pin a track";
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("editProfile")));
    ASSERT_TRUE(anna.find(QStringLiteral("editProfileOverlay")));
    // Anna's only username is her handle: the editor names no further ones (it once read "а также @anna").
    EXPECT_FALSE(showsText(anna, QStringLiteral("а также")));
    QQuickItem *nameField = anna.find(QStringLiteral("editName"));
    ASSERT_TRUE(nameField);
    anna.click(nameField);
    QTest::keyClick(anna.window(), Qt::Key_A, Qt::ControlModifier);
    anna.type(QStringLiteral("Анна Правка"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("editProfileSave")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.ownProfile()->editOpen(); }, 10000));
    // The own profile shows the new name, and Boris's list names Anna so at the service.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *name = anna.find(QStringLiteral("profileName"), 0);
            return name && name->property("name").toString() == u"Анна Правка";
        },
        5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const model::Chat &c : boris->chats())
                if (c.id == kAnnaBorisChat)
                    return c.name == u"Анна Правка";
            return false;
        },
        10000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("closeProfile")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.nav()->modal().isEmpty(); }, 3000));

    // The drawer's card follows the edit, with the handle under the name.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuButton")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return textOf(anna, QStringLiteral("drawerOwnName")) == u"Анна Правка"; }, 3000));
    EXPECT_EQ(textOf(anna, QStringLiteral("drawerOwnHandle")), QStringLiteral("@anna"));
    EXPECT_TRUE(ownWarnings(anna).isEmpty()) << ownWarnings(anna).join(u'\n').toStdString();
}

TEST(ProfileReachLocal, EmojiStatusFromTheSettingsRailWithACustomEmojiReachesHeaderAndProfile)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    LocalApp boris(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(boris.signInDirect(kBoris));
    anna.appState().settings()->setReduceMotion(true);
    state::StickerState *stickers = anna.appState().stickers();
    ASSERT_TRUE(stickers->emojiStatus().isEmpty());

    // The rail's badge: the placeholder of an empty status, which opens the picker over the settings.
    ASSERT_TRUE(fromDrawer(anna, QStringLiteral("drawerEntry_settings")));
    QQuickItem *badge = anna.find(QStringLiteral("settingsOwnStatus"));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->property("kind").toInt(), int(common::EmojiStatusLook::Kind::Placeholder));
    anna.click(badge);
    ASSERT_TRUE(anna.find(QStringLiteral("emojiStatusPicker")));

    // "+" opens the custom emoji dialog above the picker; a typed glyph becomes one of her custom emoji.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("statusCreateEmoji")));
    ASSERT_TRUE(anna.find(QStringLiteral("customEmojiCreate")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("glyphField")));
    anna.type(QStringLiteral("★"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("emojiCreate")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stickers->emojiCreateOpen(); }, 5000));
    const QVariantList emoji = stickers->customEmojiList();
    ASSERT_EQ(emoji.size(), 1);
    const QString emojiId = emoji.front().toMap().value(QStringLiteral("id")).toString();
    // Chosen as the status, the rail draws it.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("statusCustom_") + emojiId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stickers->emojiStatusPickerOpen(); }, 3000));
    EXPECT_EQ(stickers->emojiStatus(), QStringLiteral("custom:") + emojiId);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return badge->property("kind").toInt() == int(common::EmojiStatusLook::Kind::Custom); }, 3000));
    // The account's settings at the service hold the emoji and the status.
    const auto raw = localtest::rawClients(service, anna.auth().token());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto settings = await(raw.auth->getSettings({}));
            const QString json = QString::fromStdString(settings.value.settings_json());
            return settings.ok() && json.contains(emojiId)
                && json.contains(QStringLiteral("\"emojiStatus\":\"custom:"));
        },
        10000));

    // A glyph from the picker replaces it; Boris sees it beside Anna's name in the header and in her profile.
    anna.click(badge);
    ASSERT_TRUE(anna.find(QStringLiteral("emojiStatusPicker")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("statusGlyph_1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stickers->emojiStatus() == QStringLiteral("🔥"); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return badge->property("kind").toInt() == int(common::EmojiStatusLook::Kind::Glyph); }, 3000));
    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
    QQuickItem *headerStatus = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            headerStatus = boris.find(QStringLiteral("headerStatus"), 0);
            return headerStatus && headerStatus->property("shownText").toString() == QStringLiteral("🔥");
        },
        20000))
        << "Anna's status reaches Boris's list with a poll";
    EXPECT_EQ(headerStatus->width(), 20); // 16 and the 2 on each side
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("headerTitle")));
    QQuickItem *profileStatus = boris.find(QStringLiteral("profileStatus"));
    ASSERT_TRUE(profileStatus);
    EXPECT_EQ(profileStatus->property("shownText").toString(), QStringLiteral("🔥"));
    EXPECT_EQ(profileStatus->width(), 26);
    EXPECT_TRUE(ownWarnings(anna).isEmpty()) << ownWarnings(anna).join(u'\n').toStdString();
    EXPECT_TRUE(ownWarnings(boris).isEmpty()) << ownWarnings(boris).join(u'\n').toStdString();
}

TEST(ProfileReachLocal, AnotherPersonsProfileShowsActivityTrackAndTheirNewestCard)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    const auto borisRaw = localtest::rawClients(service, boris->token);
    // Boris pins a track and listens to something.
    talvik::UpdateSettingsRequest settings;
    settings.set_settings_json(R"({"appearance":{"profileMusic":{"url":"/media/avatar_u2.png","title":"Море"}}})");
    ASSERT_TRUE(await(borisRaw.auth->updateSettings(settings)).ok());

    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    anna.appState().settings()->setReduceMotion(true);
    state::AppState &app = anna.appState();
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    model::Activity listening;
    listening.kind = QStringLiteral("listening");
    listening.app = QStringLiteral("Плеер");
    listening.title = QStringLiteral("Волна");
    listening.artist = QStringLiteral("Борис");
    listening.startedAt = QDateTime::currentMSecsSinceEpoch() - 65'000;
    listening.endsAt = listening.startedAt + 205'000;
    ASSERT_TRUE(await(boris->client->chats().setActivity(listening)).ok());

    // His profile from the header's title: the activity card under the info card, the track with its play button.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("headerTitle")));
    ASSERT_TRUE(anna.find(QStringLiteral("profileModal")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return textOf(anna, QStringLiteral("activityHeader")) == QStringLiteral("Слушает Плеер"); }, 10000));
    EXPECT_EQ(textOf(anna, QStringLiteral("activityTitle")), QStringLiteral("Волна"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(anna, QStringLiteral("musicLabel")) == u"Море"; }, 10000));
    EXPECT_FALSE(anna.find(QStringLiteral("musicAction"), 0)) << "another person's track cannot be edited";
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("musicPlay")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto now = app.playback()->service()->nowPlaying();
            return now && now->title == u"Море";
        },
        5000));

    // Every tab chip lies inside the dialog's panel.
    QQuickItem *panel = anna.find(QStringLiteral("profilePanel"));
    QQuickItem *circles = anna.find(QStringLiteral("tab_circles"));
    ASSERT_TRUE(panel && circles);
    const QRectF panelBox = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    const QRectF chipBox = circles->mapRectToScene(QRectF(0, 0, circles->width(), circles->height()));
    EXPECT_LE(chipBox.right(), panelBox.right() - 16) << "the strip cuts \"Кружки\"";

    // Boris renames himself and writes a bio: the open profile follows once the list shows the new name.
    auto profile = [&](const char *name, const char *bio) {
        talvik::UpdateProfileRequest r;
        r.set_name(name);
        r.set_username("boris");
        r.set_bio(bio);
        return await(borisRaw.auth->updateProfile(r)).ok();
    };
    ASSERT_TRUE(profile("Борис Новый", "Горы"));
    const auto shownName = [&] {
        QQuickItem *name = anna.find(QStringLiteral("profileName"), 0);
        return name ? name->property("name").toString() : QString();
    };
    const auto shownBio = [&] {
        QQuickItem *row = anna.find(QStringLiteral("bioRow"), 0);
        return row ? row->property("title").toString() : QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownName() == u"Борис Новый" && shownBio() == u"Горы"; }, 15000))
        << shownName().toStdString() << " / " << shownBio().toStdString();

    // A change the list cannot show (the bio only) shows at the next opening.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("closeProfile")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.nav()->modal().isEmpty(); }, 3000));
    ASSERT_TRUE(profile("Борис Новый", "Море и горы"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("headerTitle")));
    ASSERT_TRUE(anna.find(QStringLiteral("profileModal")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownBio() == u"Море и горы"; }, 10000)) << shownBio().toStdString();
    EXPECT_TRUE(ownWarnings(anna).isEmpty()) << ownWarnings(anna).join(u'\n').toStdString();
}

// A person staff marked as verified: the wide chat header shows the badge, which names itself while hovered
// and explains itself in a popover on a tap, without opening the profile under it.
TEST(ProfileReachLocal, TheVerifiedBadgeInTheChatHeaderHasItsTipAndPopover)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    {
        auto dina = localtest::signIn(service, QStringLiteral("dina@zelmor.local"), QStringLiteral("dina-local-5"));
        ASSERT_TRUE(dina);
        const auto raw = localtest::rawClients(service, dina->token);
        wire::SetStaffVerifiedRequest mark;
        mark.set_user_id("u2");
        mark.set_verified(true);
        ASSERT_TRUE(await(raw.auth->setStaffVerified(mark)).ok());
    }
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    QQuickItem *badge = anna.find(QStringLiteral("headerVerified"), 8000);
    ASSERT_TRUE(badge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return badge->isVisible(); }, 8000));
    EXPECT_FALSE(badge->property("community").toBool());
    QQuickItem *name = anna.find(QStringLiteral("headerName"));
    ASSERT_TRUE(name);
    EXPECT_LE(name->mapToScene(QPointF(name->width(), 0)).x(), badge->mapToScene(QPointF(0, 0)).x());

    const QPoint at = anna.centreOf(badge);
    for (const QPoint &p : {at - QPoint(40, 0), at - QPoint(2, 0), at}) {
        QMouseEvent move(QEvent::MouseMove, p, anna.window()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(anna.window(), &move);
        QTest::qWait(20);
    }
    EXPECT_EQ(textOf(anna, QStringLiteral("hoverTipText"), 3000), QStringLiteral("Верифицированный пользователь"))
        << anna.warnings().join(u'\n').toStdString();
    QQuickItem *tip = anna.find(QStringLiteral("hoverTip"));
    ASSERT_TRUE(tip);
    EXPECT_LE(tip->mapToScene(QPointF(0, tip->height())).y(), badge->mapToScene(QPointF(0, 0)).y());
    // Where the tip's own fill shows (left of its text), to look there again once the popover is up.
    const QPointF tipFillAt = tip->mapToScene(QPointF(3, tip->height() / 2));
    QTest::qWait(100);
    const QColor tipFill = anna.window()->grabWindow().pixelColor(tipFillAt.toPoint());

    anna.click(badge);
    ASSERT_TRUE(anna.find(QStringLiteral("verifiedPopover"), 3000));
    // The tip goes with the tap: nothing of it stays over the popover's dimmed window.
    EXPECT_FALSE(anna.find(QStringLiteral("hoverTip"), 0));
    QTest::qWait(300);
    const QColor there = anna.window()->grabWindow().pixelColor(tipFillAt.toPoint());
    EXPECT_NE(there, tipFill) << "the tip is still drawn over the scrim";
    EXPECT_EQ(textOf(anna, QStringLiteral("verifiedPopoverTitle")), QStringLiteral("Верифицированный пользователь"));
    EXPECT_EQ(textOf(anna, QStringLiteral("verifiedPopoverBody")),
        QStringLiteral("Этот пользователь верифицирован. Подлинность подтверждена командой Zelmor Chat."));
    EXPECT_FALSE(anna.appState().nav()->profileUserId()) << "the tap stays with the badge";
    // A tap on the card keeps it; one on the scrim closes it.
    anna.click(anna.find(QStringLiteral("verifiedPopoverCard")));
    EXPECT_TRUE(anna.find(QStringLiteral("verifiedPopover"), 0));
    QTest::mouseClick(anna.window(), Qt::LeftButton, {}, QPoint(20, anna.window()->height() - 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("verifiedPopover"), 0); }, 3000));
    EXPECT_FALSE(anna.appState().nav()->profileUserId());
    EXPECT_TRUE(ownWarnings(anna).isEmpty()) << ownWarnings(anna).join(u'\n').toStdString();
}

// Boris has a photo: the drawer's card draws it in place of his initials.
TEST(ProfileReachLocal, TheDrawerCardDrawsTheOwnPhoto)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("menuButton")));
    QQuickItem *avatar = boris.find(QStringLiteral("drawerOwnAvatar"), 3000);
    ASSERT_TRUE(avatar);
    EXPECT_TRUE(QTest::qWaitFor([&] { return avatar->property("photoShown").toBool(); }, 8000));
    EXPECT_EQ(textOf(boris, QStringLiteral("drawerOwnHandle")), QStringLiteral("@boris"));
}
