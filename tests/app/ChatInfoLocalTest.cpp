// Chat and guild headers, the guild invite dialog and the guild settings column of the real main window
// against the real local service: a channel's title opens its info card, a guild channel's header shows the
// channel (kind icon, name, topic, members button, no calls), the invite dialog names a public guild's tag,
// and "Удалить сервер" sits at the foot of the settings column and deletes the guild.
#include "LocalAppHarness.h"
#include "support/QmlHarness.h"

#include "services/GuildOperations.h"
#include "services/ServerSession.h"
#include "state/AppState.h"
#include "state/admin/AdminState.h"
#include "state/guilds/GuildState.h"
#include "state/navigation/NavigationState.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// Clicks and types in the real main window and checks the outcome in the items' properties and
// geometry, in the app's own state, and at the service through a second client signed in as Boris.
// Each test starts its own seeded service, then builds the app on it, signs Anna in and reaches
// this guild through openGuildChannel. Results that cross the service or change the screen arrive
// later, so they are polled with a deadline before the next step relies on them. Every test ends
// by requiring an empty list of warnings.
const QString kGuild = QStringLiteral("guild_zelmor");

// An item's rectangle in window coordinates.
QRectF sceneRect(QQuickItem *item)
{
    // The rectangle starts at the item's own origin, because its x and y are relative to its
    // parent. Mapped to the scene, boxes of items with different parents can be compared directly.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A visible call button of the chat header (the handset or the camera) under `item`.
bool callButtonUnder(QQuickItem *item)
{
    // A missing item counts as no button, and a hidden one ends the search of its whole branch.
    if (!item || !item->isVisible())
        return false;
    // An item without a path property gives an empty string here, which matches neither icon.
    const QString path = item->property("path").toString();
    if (path.startsWith(QStringLiteral("M22 16.9")) || path.startsWith(QStringLiteral("M23 7")))
        return true;
    for (QQuickItem *child : item->childItems())
        if (callButtonUnder(child))
            return true;
    return false;
}

// The 0 asks for the header as it is now, without waiting. A missing header also gives false, so a
// caller checks first that the chat is open.
bool callButtonShown(LocalApp &app)
{
    return callButtonUnder(app.find(QStringLiteral("chatHeader"), 0));
}

// A tap on an overlay's scrim, beside its panel.
// A shown item inside the box (not the box itself) whose text is exactly this one.
QQuickItem *drawnText(QQuickItem *box, const QString &text)
{
    // The search starts at the children because a field carries a text property of its own, which
    // would match whether or not the text is drawn. findText's result is accepted only when its
    // whole text is equal.
    for (QQuickItem *child : box->childItems())
        if (QQuickItem *found = findText(child, text); found && found->property("text").toString() == text)
            return found;
    return nullptr;
}

void tapScrim(LocalApp &app, const QString &overlayName)
{
    QQuickItem *overlay = app.find(overlayName);
    ASSERT_TRUE(overlay) << overlayName.toStdString();
    // The point is 30 px from the left edge and 30 px above the bottom: in an overlay 760 px high,
    // that is (30, 730).
    QTest::mouseClick(
        app.window(), Qt::LeftButton, {}, overlay->mapToScene(QPointF(30, overlay->height() - 30)).toPoint());
}

// Anna in her window with the seeded guild open on the given channel.
bool openGuildChannel(LocalApp &anna, const QString &channelId)
{
    // Stops at the first step that fails and returns false, so callers assert the result. The
    // guild must be loaded before its rail button can be clicked.
    state::GuildState *guilds = anna.appState().guilds();
    if (!QTest::qWaitFor([&] { return guilds->loaded() && guilds->guildById(kGuild); }, 10000))
        return false;
    if (!anna.clickNamed(QStringLiteral("rail_") + kGuild) || !anna.find(QStringLiteral("channelList")))
        return false;
    if (!anna.clickNamed(QStringLiteral("channel_") + channelId))
        return false;
    // The click only starts the switch; the header is worth reading once navigation reports this
    // channel as the active one.
    return QTest::qWaitFor([&] { return anna.appState().nav()->active() == channelId; }, 5000);
}

} // namespace

TEST(ChatInfoLocal, ChannelAndGuildChannelHeaders)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));

    // A channel's title opens its info card, with the owner's delete row.
    ASSERT_TRUE(anna.openChat(kChannelChat));
    EXPECT_FALSE(callButtonShown(anna));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("headerTitle")));
    QQuickItem *subtitle = anna.find(QStringLiteral("chatInfoSubtitle"));
    ASSERT_TRUE(subtitle);
    EXPECT_TRUE(subtitle->property("text").toString().startsWith(QStringLiteral("Канал")))
        << subtitle->property("text").toString().toStdString();
    // The card's title alone would not show which chat it belongs to, so the state's chat id is
    // compared too.
    EXPECT_EQ(anna.appState().admin()->chatInfoChatId(), kChannelChat);
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("closeChatInfo")));
    // The card must be gone before the next clicks, or it could take them instead of the rail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().nav()->modal().isEmpty(); }, 3000));

    // "общий": a hash, the name, no topic, the members button on while the member column shows, no calls.
    ASSERT_TRUE(openGuildChannel(anna, QStringLiteral("gch_general")));
    QQuickItem *name = anna.find(QStringLiteral("headerChannelName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("общий"));
    QQuickItem *icon = anna.find(QStringLiteral("headerChannelIcon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->property("path").toString(), QStringLiteral("M4 9h16M4 15h16M10 3 8 21M16 3l-2 18"));
    // These absence checks need no waiting time: the channel name was found above, so the guild
    // form of the header is already up.
    EXPECT_FALSE(anna.find(QStringLiteral("headerAvatar"), 0));
    EXPECT_FALSE(anna.find(QStringLiteral("headerSubtitle"), 0)) << "no member count under a channel";
    EXPECT_FALSE(anna.find(QStringLiteral("headerChannelTopic"), 0));
    EXPECT_FALSE(callButtonShown(anna));
    QQuickItem *members = anna.find(QStringLiteral("headerMembers"));
    ASSERT_TRUE(members);
    // The button and the column each have an active property, and the two must agree before and
    // after every press.
    EXPECT_TRUE(members->property("active").toBool());
    QQuickItem *column = anna.find(QStringLiteral("memberColumn"));
    ASSERT_TRUE(column);
    EXPECT_TRUE(column->property("active").toBool());
    const QRectF iconBox = sceneRect(icon), nameBox = sceneRect(name), membersBox = sceneRect(members);
    qInfo("header: icon %.0fx%.0f at x %.0f, name at x %.0f (gap %.0f), members button %.0fx%.0f", iconBox.width(),
        iconBox.height(), iconBox.x(), nameBox.x(), nameBox.x() - iconBox.right(), membersBox.width(),
        membersBox.height());
    // Exact pixels: an icon from x 20 to 36 has its name starting at x 44.
    EXPECT_EQ(iconBox.width(), 16);
    EXPECT_EQ(nameBox.x() - iconBox.right(), 8);

    // The members button hides the member column and shows it again.
    anna.click(members);
    // The column item stays in place while hidden, so the same pointer can be polled through both
    // presses.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !column->property("active").toBool(); }, 3000));
    EXPECT_FALSE(members->property("active").toBool());
    anna.click(members);
    EXPECT_TRUE(QTest::qWaitFor([&] { return column->property("active").toBool(); }, 3000));

    // "правила": the announcements' megaphone, the name, a divider and the topic.
    ASSERT_TRUE(openGuildChannel(anna, QStringLiteral("gch_rules")));
    QQuickItem *topic = anna.find(QStringLiteral("headerChannelTopic"));
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->property("text").toString(), QStringLiteral("Правила и объявления сервера"));
    QQuickItem *divider = anna.find(QStringLiteral("headerChannelDivider"));
    ASSERT_TRUE(divider);
    // The name is looked up again after the channel switch, so that its box belongs to the header
    // now shown.
    const QRectF nameAt = sceneRect(anna.find(QStringLiteral("headerChannelName")));
    const QRectF dividerAt = sceneRect(divider), topicAt = sceneRect(topic);
    qInfo("topic: divider %.0fx%.0f, %.0f after the name, topic %.0f after the divider", dividerAt.width(),
        dividerAt.height(), dividerAt.x() - nameAt.right(), topicAt.x() - dividerAt.right());
    // With a name ending at x 200, the divider covers 210 to 211 and the topic starts at 221,
    // which is 21 px in all.
    EXPECT_EQ(dividerAt.size(), QSizeF(1, 14));
    EXPECT_EQ(dividerAt.x() - nameAt.right(), 10);
    EXPECT_EQ(topicAt.x() - dividerAt.right(), 10);
    EXPECT_TRUE(anna.find(QStringLiteral("headerChannelIcon"))
                    ->property("path")
                    .toString()
                    .startsWith(QStringLiteral("M3 11v3")));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(ChatInfoLocal, InviteDialogNamesThePublicTag)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(openGuildChannel(anna, QStringLiteral("gch_general")));

    // Without a tag: no divider and no tag line.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("guildHeader")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuInvite")));
    ASSERT_TRUE(anna.find(QStringLiteral("inviteDialog")));
    // The first check allows 300 ms for a tag line to turn up, so the divider after it can be
    // checked at once.
    EXPECT_FALSE(anna.find(QStringLiteral("inviteTagLine"), 300));
    EXPECT_FALSE(anna.find(QStringLiteral("inviteTagDivider"), 0));
    tapScrim(anna, QStringLiteral("inviteDialog"));
    // The dialog has to be gone before the guild header is clicked again, since its overlay covers
    // the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("inviteDialog"), 0); }, 3000));

    // Anna gives the guild a public tag in its settings.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("guildHeader")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuSettings")));
    // The click puts the keyboard in the field, and as the guild has no tag yet, nothing needs to
    // be selected and replaced.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("guildTag")));
    anna.type(QStringLiteral("zelmordev"));
    QTest::keyClick(anna.window(), Qt::Key_Return);
    // Boris reads the guild from the service on his own connection, so a tag held only in Anna's
    // window would not pass.
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto got = QCoro::waitFor(boris->client->guilds().getGuild(kGuild));
            return got.ok() && got.value->guild.username == QStringLiteral("zelmordev");
        },
        5000));
    // The service having the tag does not mean Anna's own guild state has it yet. Both are awaited
    // before the invite dialog is opened again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const model::Guild *g = anna.appState().guilds()->guildById(kGuild);
            return g && g->username == QStringLiteral("zelmordev");
        },
        5000));
    tapScrim(anna, QStringLiteral("guildSettingsScreen"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("guildSettingsScreen"), 0); }, 3000));

    // The invite dialog now says the guild is public, with its tag.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("guildHeader")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuInvite")));
    QQuickItem *link = anna.find(QStringLiteral("inviteLink"));
    ASSERT_TRUE(link);
    // The link's text gets its slash once a real link is there; waiting for it also keeps the
    // boxes below from being measured too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->property("text").toString().contains(u'/'); }, 5000));
    QQuickItem *line = anna.find(QStringLiteral("inviteTagLine"));
    ASSERT_TRUE(line);
    QQuickItem *tag = anna.find(QStringLiteral("inviteTag"));
    ASSERT_TRUE(tag);
    // The stored tag has no "@"; the dialog puts it in front.
    EXPECT_EQ(tag->property("text").toString(), QStringLiteral("@zelmordev"));
    QQuickItem *divider = anna.find(QStringLiteral("inviteTagDivider"));
    ASSERT_TRUE(divider);
    const QRectF lineAt = sceneRect(line), dividerAt = sceneRect(divider), linkAt = sceneRect(link);
    qInfo("invite: divider %.0fx%.0f at y %.0f under the link row ending %.0f, tag line %.0fx%.0f centred at %.0f",
        dividerAt.width(), dividerAt.height(), dividerAt.y(), linkAt.bottom(), lineAt.width(), lineAt.height(),
        lineAt.center().x());
    EXPECT_EQ(dividerAt.height(), 1);
    // From top to bottom the order is link, divider, tag line, with a gap at both joints because
    // the comparisons are strict.
    EXPECT_GT(dividerAt.y(), linkAt.bottom());
    EXPECT_GT(lineAt.y(), dividerAt.bottom());
    // One pixel of slack covers centring that lands on half a pixel, as when an odd width sits in
    // an even one.
    EXPECT_NEAR(lineAt.center().x(), dividerAt.center().x(), 1);
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(ChatInfoLocal, TagFieldStartsWithTheTagAndSavesOnlyAChange)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    {
        // The tag is set before Anna's window exists, so the field has to open with it. The block
        // ends this client before the app signs in.
        auto owner = service.client(kAnna);
        ASSERT_TRUE(owner);
        ASSERT_TRUE(QCoro::waitFor(owner->client->guilds().setGuildUsername(kGuild, QStringLiteral("zelmordev"))).ok());
    }
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(openGuildChannel(anna, QStringLiteral("gch_general")));
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    // A failed read gives "?", which equals none of the tags used here, so a poll tries again and
    // a direct comparison fails.
    const auto storedTag = [&] {
        const auto got = QCoro::waitFor(boris->client->guilds().getGuild(kGuild));
        return got.ok() ? got.value->guild.username : QStringLiteral("?");
    };
    const QString saveLine = QStringLiteral("GuildService/SetGuildUsername user=");
    // Waiting for this line first keeps it from arriving late and being counted as a save made by
    // the window.
    ASSERT_TRUE(service.waitForLines(saveLine, 1)); // the set-up's own
    // Counts the requests that reached the service, accepted or refused: with three lines in the
    // log, the window has sent two.
    const auto saves = [&] { return service.countLines(saveLine) - 1; };

    ASSERT_TRUE(anna.clickNamed(QStringLiteral("guildHeader")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuSettings")));
    QQuickItem *field = anna.find(QStringLiteral("guildTag"));
    ASSERT_TRUE(field);
    ASSERT_TRUE(drawnText(field, QStringLiteral("zelmordev"))) << "the field opens with the guild's tag";
    EXPECT_TRUE(drawnText(field, QStringLiteral("@"))) << "the fixed \"@\" before it";

    // Enter on the unchanged field sends nothing.
    anna.click(field);
    QTest::keyClick(anna.window(), Qt::Key_Return);
    // A request that must not happen gives nothing to wait for, so a fixed pause leaves it time to
    // show up.
    QTest::qWait(800);
    EXPECT_EQ(saves(), 0) << service.lines().join(u'\n').toStdString();
    EXPECT_EQ(storedTag(), QStringLiteral("zelmordev"));

    // A refused tag: the error shows, and goes once the text is valid again; nothing else is sent meanwhile.
    QTest::keyClick(anna.window(), Qt::Key_A, Qt::ControlModifier);
    anna.type(QStringLiteral("ab"));
    QTest::keyClick(anna.window(), Qt::Key_Return);
    ASSERT_TRUE(service.waitForLines(saveLine, 2));
    QQuickItem *error = anna.find(QStringLiteral("guildTagError"));
    ASSERT_TRUE(error);
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 5000));
    EXPECT_EQ(error->property("text").toString(), QStringLiteral("Недопустимый тег"));
    EXPECT_EQ(storedTag(), QStringLiteral("zelmordev"));
    QTest::keyClick(anna.window(), Qt::Key_A, Qt::ControlModifier);
    anna.type(QStringLiteral("zel"));
    // Editing alone does not clear the error: "zel" is still invalid. Adding "mor_dev" makes it
    // "zelmor_dev", and then the error goes.
    EXPECT_TRUE(error->isVisible()) << "still too short";
    anna.type(QStringLiteral("mor_dev"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !error->isVisible(); }, 2000)) << "a valid text drops the stale error";
    // Still just the refused attempt: typing, even up to a valid tag, sends nothing until the
    // field is left or Enter is pressed.
    EXPECT_EQ(saves(), 1);

    // A press on the panel's empty part takes the focus away, which saves the tag.
    QQuickItem *panel = anna.find(QStringLiteral("settingsWide"));
    ASSERT_TRUE(panel);
    // The delete button spans 12 to 48 px above the panel's foot and the last item ends more than
    // 100 px above that, so 120 px up hits neither.
    const QPointF empty = panel->mapToScene(QPointF(110, panel->height() - 120));
    QTest::mouseClick(anna.window(), Qt::LeftButton, {}, empty.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedTag() == QStringLiteral("zelmor_dev"); }, 5000));
    // One refused attempt and this save, so losing the focus sent exactly one request.
    EXPECT_EQ(saves(), 2);
    EXPECT_TRUE(drawnText(field, QStringLiteral("zelmor_dev")));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// An edited tag is never dropped without a word: leaving the settings with ×, going to another section or
// pressing Tab saves it; a refused one keeps the settings open with the refusal, and × again closes them.
TEST(ChatInfoLocal, AnEditedTagIsSavedOnCloseSectionAndTabOrItsRefusalShown)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(openGuildChannel(anna, QStringLiteral("gch_general")));
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    const auto storedTag = [&] {
        const auto got = QCoro::waitFor(boris->client->guilds().getGuild(kGuild));
        return got.ok() ? got.value->guild.username : QStringLiteral("?");
    };
    // Opens the settings only when they are closed, since two of the cases below leave them open.
    // The field is looked up anew each time because a reopened screen may hold a new item. EXPECT
    // is used because ASSERT cannot leave a lambda that returns a value.
    const auto openSettings = [&] {
        if (!anna.find(QStringLiteral("guildSettingsScreen"), 0)) {
            EXPECT_TRUE(anna.clickNamed(QStringLiteral("guildHeader")));
            EXPECT_TRUE(anna.clickNamed(QStringLiteral("menuSettings")));
        }
        QQuickItem *field = anna.find(QStringLiteral("guildTag"));
        EXPECT_TRUE(field);
        return field;
    };
    // Selecting everything first makes the typed tag replace the old one instead of being added to
    // it.
    const auto typeTag = [&](QQuickItem *field, const QString &tag) {
        anna.click(field);
        QTest::keyClick(anna.window(), Qt::Key_A, Qt::ControlModifier);
        anna.type(tag);
    };

    // The leave text is both the trace label and the choice of action. Each tag is different, so a
    // value stored by an earlier case cannot satisfy the next one.
    const struct
    {
        const char *leave;
        QString tag;
        bool closes;
    } cases[] = {
        {"×", QStringLiteral("zelmor_close"), true},
        {"another section", QStringLiteral("zelmor_section"), false},
        {"Tab", QStringLiteral("zelmor_tab"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.leave);
        QQuickItem *field = openSettings();
        ASSERT_TRUE(field);
        typeTag(field, c.tag);
        if (c.closes)
            ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsHeaderClose")));
        else if (QString::fromUtf8(c.leave) == QLatin1String("Tab"))
            QTest::keyClick(anna.window(), Qt::Key_Tab);
        else
            ASSERT_TRUE(anna.clickNamed(QStringLiteral("nav_bans")));
        // No Enter was pressed, so the stored tag can only have come from leaving the field.
        EXPECT_TRUE(QTest::qWaitFor([&] { return storedTag() == c.tag; }, 5000)) << storedTag().toStdString();
        if (c.closes) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("guildSettingsScreen"), 0); }, 3000));
            // The field went away with the closed screen, so the checks below, which still use the
            // pointer, are skipped.
            continue;
        }
        EXPECT_TRUE(drawnText(field, c.tag)) << "the field shows what was saved";
        if (QString::fromUtf8(c.leave) == QLatin1String("Tab")) {
            // The x goes to whatever has the keyboard now; the field's unchanged text proves that
            // Tab moved the focus on.
            anna.type(QStringLiteral("x"));
            EXPECT_EQ(field->property("text").toString(), c.tag) << "the keyboard left the field";
        }
    }

    // A refused tag: × keeps the settings open and says why; × once more closes them, the stored tag unchanged.
    QQuickItem *field = openSettings();
    ASSERT_TRUE(field);
    typeTag(field, QStringLiteral("ab"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsHeaderClose")));
    QQuickItem *error = anna.find(QStringLiteral("guildTagError"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->property("text").toString(), QStringLiteral("Недопустимый тег"));
    // Checked once the error has been found, when the first × has already been answered, so the
    // screen is not merely still on its way out.
    EXPECT_TRUE(anna.find(QStringLiteral("guildSettingsScreen"), 0));
    // This is the tag from the last case of the loop; the refused "ab" never replaced it.
    EXPECT_EQ(storedTag(), QStringLiteral("zelmor_tab"));
    // The same refused text is still in the field, yet the second × closes the screen and leaves
    // the stored tag alone.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsHeaderClose")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("guildSettingsScreen"), 0); }, 3000));
    EXPECT_EQ(storedTag(), QStringLiteral("zelmor_tab"));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(ChatInfoLocal, DeleteServerSitsAtTheColumnFoot)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(openGuildChannel(anna, QStringLiteral("gch_general")));

    ASSERT_TRUE(anna.clickNamed(QStringLiteral("guildHeader")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuSettings")));
    QQuickItem *panel = anna.find(QStringLiteral("settingsWide"));
    ASSERT_TRUE(panel);
    QQuickItem *remove = anna.find(QStringLiteral("settingsDeleteGuild"));
    ASSERT_TRUE(remove);
    // The audit entry is the column's last item, so the distance from it to the button is the free
    // space.
    QQuickItem *lastItem = anna.find(QStringLiteral("nav_audit"));
    ASSERT_TRUE(lastItem);
    const QRectF panelAt = sceneRect(panel), removeAt = sceneRect(remove), lastAt = sceneRect(lastItem);
    qInfo("settings: panel %.0fx%.0f, \"Удалить сервер\" %.0fx%.0f, %.0f above the panel's foot, %.0f below the last "
          "item",
        panelAt.width(), panelAt.height(), removeAt.width(), removeAt.height(), panelAt.bottom() - removeAt.bottom(),
        removeAt.y() - lastAt.bottom());
    EXPECT_EQ(panelAt.size(), QSizeF(880, 620));
    EXPECT_EQ(removeAt.height(), 36);
    // In a panel 620 px high, a 36 px button ending 12 px above the foot starts 572 px from the
    // top.
    EXPECT_EQ(panelAt.bottom() - removeAt.bottom(), 12);
    // With the button starting at 572, the last item has to end above 472 px from the panel's top.
    EXPECT_GT(removeAt.y() - lastAt.bottom(), 100) << "free space between the items and the foot";

    // It deletes the guild at the service and closes the screen.
    anna.click(remove);
    // A single click is enough: no confirmation is answered between it and the closing of the
    // screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("guildSettingsScreen"), 0); }, 3000));
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto got = QCoro::waitFor(boris->client->guilds().fetchGuilds());
            // ok() is tested first, so a failed read is polled again rather than taken for an
            // empty list. An empty list also means that Boris is in no other guild.
            return got.ok() && got.value->isEmpty();
        },
        5000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
