// The guild views' rules and view models over an application state whose guild calls are answered from
// memory: rail badges, the sidebar's rows, member sections and menus, the guild menu, the settings screen's
// visibility, role editing and tag field, audit sentences, the create/join dialog and the small dialogs.
#include "AppStateFixture.h"
#include "FakeGuilds.h"
#include "FakeVoice.h"
#include "features/common/AppEnv.h"
#include "features/guilds/GuildForms.h"
#include "features/guilds/GuildIconPick.h"
#include "features/guilds/GuildListModels.h"
#include "features/guilds/GuildSettingsModel.h"
#include "features/guilds/GuildViewRules.h"
#include "features/guilds/VoiceLook.h"
#include "state/guilds/GuildState.h"
#include "support/QmlHarness.h"
#include "util/InviteLinks.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

using guilds::SidebarRow;

// Blocks until the coroutine has finished while the event loop keeps running. A task whose call is
// held by the fake must not be passed here before the gate is open, since it couldn't finish. Such
// tests keep the task in a variable, open the gate and then run it.
template <typename T> T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
// Chosen over the template for tasks without a result, as a plain function wins when both match
// equally.
void run(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

// Puts a fake service behind the application state. Tests prepare its answers, run an action
// through a model or form, and then check the model, the toast or the recorded calls.
class GuildViews : public AppStateTest
{
protected:
    // Steered through its members: a name in held makes calls begun from then on wait for gate, a
    // name in failing makes the call fail, and stored and memberLists are what it answers with.
    // The calls list records requests as text in the order they were made.
    FakeGuilds fake;

    void SetUp() override
    {
        // The base class comes first, because the next line already uses the application state.
        AppStateTest::SetUp();
        app->guilds()->setBackend(&fake);
    }
    void TearDown() override
    {
        // Lets work still in the queue run while the fake is the backend.
        QCoreApplication::processEvents();
        // The state was given only the fake's address, so it has to let go before the fixture
        // destroys the fake.
        app->guilds()->setBackend(nullptr);
        AppStateTest::TearDown();
    }
    // Returns once the sync is complete. Guilds put in earlier with fake.add() arrive in the same
    // sync. Later changes go into fake.stored and need refreshGuild() to reach the state.
    void loadGuild(model::GuildSnapshot s)
    {
        fake.add(s);
        run(app->guilds()->sync());
    }
    static model::Chat channel(const char *id, const char *parent, qint64 position, const char *kind = "guild_text")
    {
        model::Chat c = FakeGuilds::channel(QStringLiteral("g1"), QString::fromLatin1(id), QString::fromLatin1(kind));
        c.parentId = QString::fromLatin1(parent);
        c.position = position;
        return c;
    }
    // Names follow the id, as in "Name u1"; the last argument marks the guild's owner.
    static model::GuildMemberInfo member(const char *id, QStringList roles = {}, bool owner = false)
    {
        model::GuildMemberInfo m;
        m.userId = QString::fromLatin1(id);
        m.name = QStringLiteral("Name ") + m.userId;
        m.roleIds = roles;
        m.owner = owner;
        return m;
    }
};

TEST(GuildRules, RailCountsAndBadges)
{
    struct Case
    {
        int mentions, unread;
        QString badge;
    };
    // Mentions win over unread messages, so 3 and 40 give "3". Without mentions the unread count
    // is used, capped in the text: 99 is still written out and 100 becomes "99+". Two zeros give
    // no badge.
    const Case cases[] = {{3, 40, QStringLiteral("3")}, {0, 140, QStringLiteral("99+")}, {0, 0, QString()},
        {0, 99, QStringLiteral("99")}, {0, 100, QStringLiteral("99+")}};
    for (const Case &c : cases)
        EXPECT_EQ(guilds::badgeText(guilds::railCount(c.mentions, c.unread)), c.badge) << c.mentions << " " << c.unread;
}

TEST_F(GuildViews, RailListsVisibleGuildsWithTheirCounts)
{
    model::GuildSnapshot a = FakeGuilds::snapshotOf(QStringLiteral("g1"));
    a.channels[1].mentionCount = 3;
    a.channels[1].unread = 40;
    model::GuildSnapshot b = FakeGuilds::snapshotOf(QStringLiteral("g2"));
    b.channels[1].unread = 140;
    fake.add(a);
    fake.add(FakeGuilds::snapshotOf(QStringLiteral("g3")));
    // Adds g2 last and syncs all three guilds, so the rows come as g1, g3, g2.
    loadGuild(b);
    guilds::GuildRailModel rail;
    // Checks the model's signals and indexes as it changes and aborts on the first inconsistency.
    // It is attached before setApp(), so filling the model is checked too.
    QAbstractItemModelTester tester(&rail, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rail.setApp(app.get());
    ASSERT_EQ(rail.rowCount(), 3);
    const auto badge = [&](int row) { return rail.index(row).data(guilds::GuildRailModel::BadgeRole).toString(); };
    EXPECT_EQ(badge(0), QStringLiteral("3"));
    // g2 is in the third row and has no mentions, so its 140 unread messages show as "99+". The
    // row between them is g3, which has nothing new.
    EXPECT_EQ(badge(2), QStringLiteral("99+"));
    EXPECT_EQ(badge(1), QString());
    app->guilds()->archiveGuild(QStringLiteral("g3")); // archived: no button
    ASSERT_EQ(rail.rowCount(), 2);
    // With g3 gone the rows close up, and g2 moves from row 2 to row 1.
    EXPECT_EQ(rail.index(1).data(guilds::GuildRailModel::GuildIdRole).toString(), QStringLiteral("g2"));
    run(app->guilds()->openGuild(QStringLiteral("g2")));
    EXPECT_TRUE(rail.index(1).data(guilds::GuildRailModel::ActiveRole).toBool());
}

TEST(GuildRules, SidebarRowsFollowCategoriesAndCollapsing)
{
    model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"));
    // Given in reverse on purpose: "First" has position 1 and must still come before "Second" with
    // position 2.
    s.categories
        = {{QStringLiteral("c2"), QStringLiteral("Second"), 2}, {QStringLiteral("c1"), QStringLiteral("First"), 1}};
    const auto ch = [](const char *id, const char *parent, qint64 pos, const char *kind = "guild_text") {
        model::Chat c = FakeGuilds::channel(QStringLiteral("g1"), QString::fromLatin1(id), QString::fromLatin1(kind));
        c.parentId = QString::fromLatin1(parent);
        c.position = pos;
        return c;
    };
    // Channels are out of order as well, with b before a. "orphan" names a category that doesn't
    // exist and is missing from both expected lists, while "top" has no category and comes before
    // the first one.
    s.channels = {ch("b", "c1", 2), ch("a", "c1", 1), ch("top", "", 0), ch("orphan", "gone", 0), ch("quiet", "c2", 0),
        ch("news", "c2", 1), ch("muted", "c2", 2), ch("voiceOn", "c2", 3, "guild_voice"),
        ch("voiceOff", "c2", 4, "guild_voice"), ch("voiceNews", "c2", 5, "guild_voice")};
    // The indexes refer to the list above, so a channel added in the middle shifts them: 5 is
    // news, 6 is muted and 9 is voiceNews.
    s.channels[5].unread = 2; // news
    s.channels[6].unread = 9; // muted
    s.channels[6].mute = true;
    s.channels[9].unread = 1; // an empty voice channel with news
    // Turns rows into short strings: "#" marks a category, "~" a voice row, and a text row has no
    // mark.
    const auto ids = [](const std::vector<SidebarRow> &rows) {
        QStringList out;
        for (const SidebarRow &r : rows)
            out << (r.kind == SidebarRow::Category       ? QStringLiteral("#")
                           : r.kind == SidebarRow::Voice ? QStringLiteral("~")
                                                         : QString())
                    + r.id;
        return out;
    };
    const auto occupied = [](const QString &id) { return id == QLatin1String("voiceOn"); };
    // With nothing folded, quiet, muted and empty voice channels are all listed, in the order of
    // their positions.
    EXPECT_EQ(ids(guilds::sidebarRows(s, {}, occupied)),
        (QStringList{"top", "#c1", "a", "b", "#c2", "quiet", "news", "muted", "~voiceOn", "~voiceOff", "~voiceNews"}));
    // Folding c2 keeps what still needs attention: news with unread messages, voiceOn with
    // somebody in it and voiceNews with an unread message. The muted channel goes despite its 9
    // unread. voiceNews has lost its "~" because, with nobody in it, it is listed as an ordinary
    // row while folded.
    EXPECT_EQ(ids(guilds::sidebarRows(s, {QStringLiteral("c2")}, occupied)),
        (QStringList{"top", "#c1", "a", "b", "#c2", "news", "~voiceOn", "voiceNews"}));

    // Without categories every channel is listed flat by position (channels naming a category are orphans).
    model::GuildSnapshot flat = FakeGuilds::snapshotOf(QStringLiteral("g1"));
    flat.categories.clear();
    // Listed with position 2 before position 1, so the result "y", "z" shows the sorting.
    flat.channels = {ch("z", "", 2), ch("y", "", 1)};
    EXPECT_EQ(ids(guilds::sidebarRows(flat, {}, {})), (QStringList{"y", "z"}));
}

TEST(GuildRules, ChannelBadgePrefersMentionsAndSkipsMuted)
{
    struct Case
    {
        qint64 unread, mentions;
        bool muted;
        qint64 badge;
    };
    // Mentions replace the unread count, and muting silences both. The number isn't capped at this
    // stage: 150 stays 150, and badgeText() below shortens it.
    const Case cases[] = {{5, 2, false, 2}, {5, 0, false, 5}, {5, 2, true, 0}, {0, 0, false, 0}, {150, 0, false, 150}};
    for (const Case &c : cases) {
        SidebarRow row;
        row.unread = c.unread;
        row.mentions = c.mentions;
        row.muted = c.muted;
        EXPECT_EQ(guilds::channelBadge(row), c.badge);
    }
    // The same text on the narrow layout's capsules: nothing below 1.
    const std::pair<qint64, const char *> badges[]
        = {{-3, ""}, {0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {150, "99+"}};
    for (const auto &[count, text] : badges)
        EXPECT_EQ(guilds::badgeText(count), QString::fromLatin1(text)) << count;
}

TEST_F(GuildViews, ChannelListFollowsTheOpenGuildAndTheOpenChat)
{
    loadGuild(FakeGuilds::snapshotOf(QStringLiteral("g1")));
    guilds::ChannelListModel list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.setApp(app.get());
    // No guild is open yet, and the list reports that as loading.
    EXPECT_TRUE(list.loading());
    run(app->guilds()->openGuild(QStringLiteral("g1")));
    EXPECT_FALSE(list.loading());
    ASSERT_EQ(list.rowCount(), 4); // the category and its three channels
    // Opening the guild has also opened a chat, so a row is selected before anything is tapped.
    // Row 0 is the category, which makes this the second channel.
    EXPECT_TRUE(list.index(2).data(guilds::ChannelListModel::SelectedRole).toBool());
    list.activate(3);
    EXPECT_EQ(app->nav()->active(), QStringLiteral("gch_g1_b"));
    EXPECT_TRUE(list.index(3).data(guilds::ChannelListModel::SelectedRole).toBool());
    EXPECT_FALSE(list.index(2).data(guilds::ChannelListModel::SelectedRole).toBool());
    list.activate(0); // the category folds
    EXPECT_TRUE(app->guilds()->isCollapsed(QStringLiteral("g1"), QStringLiteral("cat_g1")));
    // The channel just opened disappears with the others: being the active chat doesn't keep a row
    // in a folded category.
    EXPECT_EQ(list.rowCount(), 1);
}

TEST(GuildRules, MemberSections)
{
    model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"));
    const auto role = [](const char *id, const char *name, qint64 pos, bool hoist) {
        model::GuildRole r;
        r.id = QString::fromLatin1(id);
        r.name = QString::fromLatin1(name);
        r.position = pos;
        r.hoist = hoist;
        return r;
    };
    s.roles[0].hoist = true; // the everyone role never forms a section
    // "Nobody" has the highest position but no members, so it gets no section. "Plain" isn't
    // hoisted, so its member is sorted by presence instead.
    s.roles << role("mod", "Mods", 5, true) << role("dev", "Devs", 3, true) << role("empty", "Nobody", 9, true)
            << role("plain", "Plain", 7, false);
    // "both" lists dev before mod. It must still end up under Mods, whose position 5 is above the
    // 3 of Devs, and be counted once.
    const QList<model::GuildMemberInfo> members = {
        {QStringLiteral("both"), {}, {}, {}, {}, {}, {QStringLiteral("dev"), QStringLiteral("mod")}, 0, false},
        {QStringLiteral("dev1"), {}, {}, {}, {}, {}, {QStringLiteral("dev")}, 0, false},
        {QStringLiteral("on"), {}, {}, {}, {}, {}, {QStringLiteral("plain")}, 0, false},
        {QStringLiteral("off"), {}, {}, {}, {}, {}, {}, 0, false},
    };
    const auto online = [](const QString &id) { return id == QLatin1String("on") || id == QLatin1String("both"); };
    const auto layout = [&](const model::GuildSnapshot *snap) {
        QStringList out;
        // A row is either a header with a title or an index into members. The star marks a dimmed
        // row.
        for (const guilds::MemberRow &r :
            guilds::memberSections(members, snap, online, QStringLiteral("В сети"), QStringLiteral("Не в сети")))
            out << (r.header ? r.title : members[r.memberIndex].userId + (r.dimmed ? QStringLiteral("*") : QString()));
        return out;
    };
    // dev1 is offline and yet stands undimmed under its role; dimming applies to the offline
    // section. Titles are put in capitals and end with the number of members in the section.
    EXPECT_EQ(
        layout(&s), (QStringList{"MODS — 1", "both", "DEVS — 1", "dev1", "В СЕТИ — 1", "on", "НЕ В СЕТИ — 1", "off*"}));
    // Without a snapshot there are no roles to group by, so presence alone decides and dev1 moves
    // to the offline section, dimmed.
    EXPECT_EQ(layout(nullptr), (QStringList{"В СЕТИ — 2", "both", "on", "НЕ В СЕТИ — 2", "dev1*", "off*"}));
}

TEST(GuildRules, MemberMenuAndTimeOutClock)
{
    struct Case
    {
        const char *name;
        qint64 perms;
        bool iAmOwner, memberIsOwner;
        guilds::MemberMenu menu;
    };
    // The first flag of the menu is the time-out. 0x300000 joins the bits 0x100000 and 0x200000
    // and gives the other two. The administrator bit grants all three, and the owner needs no bit
    // at all. Nothing is offered against the guild's owner, whatever rights the user has.
    const Case cases[] = {
        {"no rights", 0, false, false, {}},
        {"time-out only", 0x400000, false, false, {true, false, false}},
        {"administrator", 0x800000, false, false, {true, true, true}},
        {"owner", 0, true, false, {true, true, true}},
        {"on the owner", 0x800000, true, true, {}},
        {"kick and ban", 0x300000, false, false, {false, true, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(guilds::memberMenu(c.perms, c.iAmOwner, c.memberIsOwner), c.menu) << c.name;
    model::GuildMemberInfo m;
    // The end is exclusive: at 999 the time-out still runs and at 1000 it is over.
    m.timeoutUntil = 1000;
    EXPECT_TRUE(guilds::timedOut(m, 999));
    EXPECT_FALSE(guilds::timedOut(m, 1000)); // expired: no clock
}

TEST(GuildRules, GuildMenuVisibility)
{
    struct Case
    {
        bool roles, channels, owner;
        guilds::GuildMenu menu;
    };
    // The three results stand in the order of the three arguments, and each right shows its own
    // entry without affecting the others.
    const Case cases[] = {{false, false, false, {false, false, false}}, {true, false, false, {true, false, false}},
        {false, true, false, {false, true, false}}, {true, true, true, {true, true, true}}};
    for (const Case &c : cases)
        EXPECT_EQ(guilds::guildMenu(c.roles, c.channels, c.owner), c.menu);
}

TEST(GuildRules, SlugFormsOfTheInviteField)
{
    // A web link, an application link, a handle with spaces around it and a bare slug must all
    // come down to the same slug.
    const QString host = util::talvikLinkHost();
    for (const QString &typed : {QStringLiteral("https://") + host + QStringLiteral("/my_guild"),
             QStringLiteral("talvik://join/my_guild"), QStringLiteral("  @my_guild "), QStringLiteral("my_guild")})
        EXPECT_EQ(guilds::slugOf(typed), QStringLiteral("my_guild")) << typed.toStdString();
}

TEST(GuildRules, PermissionToggleAndAuditSentences)
{
    // A fixed count, so adding or removing a permission in the table means changing this number
    // too.
    EXPECT_EQ(guilds::permissionTable().size(), 21u);
    // A toggle flips one bit and leaves the rest alone: 0x101 gains 0x800000 and becomes 0x800101,
    // then loses 0x100 and becomes 0x800001.
    EXPECT_EQ(guilds::togglePermission(0x101, 0x800000), 0x800101);
    EXPECT_EQ(guilds::togglePermission(0x800101, 0x100), 0x800001);
    // A colour needs "#" and exactly six hexadecimal digits; five digits or a "g" among them give
    // no value.
    EXPECT_FALSE(state::GuildState::parseHex(QStringLiteral("#12345")).has_value());
    EXPECT_FALSE(state::GuildState::parseHex(QStringLiteral("#12345g")).has_value());
    EXPECT_EQ(state::GuildState::parseHex(QStringLiteral("#a1b2c3"))->name(), QStringLiteral("#a1b2c3"));

    struct Case
    {
        model::AuditEntry entry;
        QString verb, detail;
    };
    // An action without a sentence of its own, such as "role_update", is shown by its raw name.
    // The detail gets a separating dot in front, and an empty one stays empty, so no lone dot is
    // left behind.
    const Case cases[] = {
        {{QStringLiteral("Анна"), QStringLiteral("ban"), QStringLiteral("Вера"), {}}, QStringLiteral("забанил(а)"), {}},
        {{QStringLiteral("Анна"), QStringLiteral("role_update"), QStringLiteral("Mods"), QStringLiteral("perms")},
            QStringLiteral("role_update"), QStringLiteral("  · perms")},
        {{QStringLiteral("Анна"), QStringLiteral("timeout"), {}, QStringLiteral("5")},
            QStringLiteral("выдал(а) тайм-аут"), QStringLiteral("  · 5")},
    };
    for (const Case &c : cases) {
        const guilds::AuditSentence s = guilds::auditSentence(c.entry);
        EXPECT_EQ(s.verb, c.verb);
        EXPECT_EQ(s.detail, c.detail);
        EXPECT_EQ(s.target, c.entry.target);
    }
}

TEST_F(GuildViews, MemberReloadForAnotherGuildDropsTheLateAnswer)
{
    fake.add(FakeGuilds::snapshotOf(QStringLiteral("g2")));
    loadGuild(FakeGuilds::snapshotOf(QStringLiteral("g1")));
    fake.memberLists[QStringLiteral("g1")] = {member("a1")};
    fake.memberLists[QStringLiteral("g2")] = {member("b1"), member("b2")};
    guilds::GuildMembersModel members;
    QAbstractItemModelTester tester(&members, QAbstractItemModelTester::FailureReportingMode::Fatal);
    members.setApp(app.get());
    // Applies to calls begun from now on: the request for g1 waits at the gate, and after the
    // clear() below the one for g2 is answered at once.
    fake.held.insert(QStringLiteral("members"));
    members.setGuildId(QStringLiteral("g1"));
    fake.held.clear();
    members.setGuildId(QStringLiteral("g2"));
    // Loading ends with g2's answer although g1's request is still waiting, so it follows the
    // guild now shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !members.loading(); }, 2000));
    fake.gate.open(); // g1's answer arrives last
    // Gives the late answer a chance to do harm before the list is checked. It must still hold
    // g2's two members and not g1's one.
    QCoreApplication::processEvents();
    ASSERT_EQ(members.members().size(), 2);
    EXPECT_EQ(members.members().first().userId, QStringLiteral("b1"));
}

TEST_F(GuildViews, MemberMenuFollowsTheRights)
{
    model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"));
    // The time-out bit alone, set on each channel: the rights are carried by the channels in these
    // snapshots.
    for (model::Chat &c : s.channels)
        c.myPerms = 0x400000;
    loadGuild(s);
    // u1 is the signed-in user and u5 the owner, so the rows cover the three situations: oneself,
    // the owner and an ordinary member.
    fake.memberLists[QStringLiteral("g1")] = {member("u1"), member("u5", {}, true), member("u6")};
    guilds::GuildMembersModel members;
    members.setApp(app.get());
    members.setGuildId(QStringLiteral("g1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !members.loading(); }, 2000));
    // Rows: the online/offline header, then the members in order.
    EXPECT_TRUE(members.menuFor(1).value(QStringLiteral("self")).toBool());
    EXPECT_FALSE(members.menuFor(2).value(QStringLiteral("timeout")).toBool()); // the owner
    const QVariantMap other = members.menuFor(3);
    EXPECT_TRUE(other.value(QStringLiteral("timeout")).toBool());
    EXPECT_FALSE(other.value(QStringLiteral("kick")).toBool());
}

// A kicked or banned member leaves the column at once: it asks the service again after the change.
TEST_F(GuildViews, KickedAndBannedMembersLeaveTheColumn)
{
    loadGuild(FakeGuilds::snapshotOf(QStringLiteral("g1")));
    fake.memberLists[QStringLiteral("g1")] = {member("u1"), member("u5"), member("u6")};
    guilds::GuildMembersModel members;
    QAbstractItemModelTester tester(&members, QAbstractItemModelTester::FailureReportingMode::Fatal);
    members.setApp(app.get());
    members.setGuildId(QStringLiteral("g1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !members.loading() && members.members().size() == 3; }, 2000));
    // Changed before the ban, so the next answer already lacks u6. The column gets down to two
    // members by asking again.
    fake.memberLists[QStringLiteral("g1")] = {member("u1"), member("u5")};
    members.ban(QStringLiteral("u6"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return members.members().size() == 2; }, 2000));
    fake.memberLists[QStringLiteral("g1")] = {member("u1")};
    members.kick(QStringLiteral("u5"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return members.members().size() == 1; }, 2000));
    EXPECT_FALSE(members.loading());
}

TEST_F(GuildViews, SettingsVisibilityRoleEditingAndTag)
{
    // The wide layout begins at exactly 1000.
    EXPECT_FALSE(guilds::GuildSettingsModel::wide(999));
    EXPECT_TRUE(guilds::GuildSettingsModel::wide(1000));
    model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"));
    for (model::Chat &c : s.channels)
        c.myPerms = 0x200000; // ban only
    loadGuild(s);
    guilds::GuildSettingsModel settings;
    settings.setApp(app.get());
    app->guilds()->openSettings(QStringLiteral("g1"));
    // The ban right opens the list of bans and nothing else that is checked here: the audit log
    // stays hidden and roles can't be edited.
    EXPECT_TRUE(settings.showBans());
    EXPECT_FALSE(settings.showAudit());
    EXPECT_FALSE(settings.canManageRoles());
    EXPECT_TRUE(settings.selectedRole().isEmpty()); // "Выберите роль" until one is tapped
    // The everyone role has the guild's own id, which is why "g1" is a role id here.
    settings.selectRole(QStringLiteral("g1"));
    EXPECT_TRUE(settings.selectedRole().value(QStringLiteral("everyone")).toBool());
    settings.togglePermission(0x800000); // read-only without bit 4
    // togglePermission() returns nothing to wait for, so queued work is run before the calls are
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fake.calls.filter(QStringLiteral("updateRole")).isEmpty());

    // With the right: a toggle flips only its bit; a new role becomes the selected one.
    for (model::Chat &c : fake.stored[QStringLiteral("g1")].channels)
        c.myPerms = 4;
    // The new rights exist only in the fake's store until this refresh carries them into the
    // state.
    run(app->guilds()->refreshGuild(QStringLiteral("g1")));
    settings.togglePermission(0x800000);
    QCoreApplication::processEvents();
    // 8388864 is 0x800000 + 0x100: the role had 256 before, and the toggle added its one bit
    // without losing the old one.
    EXPECT_EQ(fake.calls.filter(QStringLiteral("updateRole")),
        QStringList{QStringLiteral("updateRole g1 g1 @everyone 8388864")});
    run(settings.createRoleNow());
    // The fake gives the new role the id "rnew", and the form selects it without a tap.
    EXPECT_EQ(app->guilds()->selectedRoleIdText(), QStringLiteral("rnew"));
    EXPECT_TRUE(fake.calls.contains(QStringLiteral("createRole g1 Новая роль [] 49409")));

    // The tag: normalised, skipped when unchanged, one save at a time.
    for (model::Chat &c : fake.stored[QStringLiteral("g1")].channels)
        c.myPerms = 8;
    fake.stored[QStringLiteral("g1")].guild.username = QStringLiteral("zelmor");
    run(app->guilds()->refreshGuild(QStringLiteral("g1")));
    // The refresh has been recorded too, so the list is emptied before checking that nothing is
    // sent.
    fake.calls.clear();
    // Without the spaces and the "@" this is the present name, so there is nothing to save.
    run(settings.saveTagNow(QStringLiteral(" @zelmor ")));
    EXPECT_TRUE(fake.calls.isEmpty());
    fake.held.insert(QStringLiteral("setGuildUsername"));
    // Kept unfinished at the gate, so the next save meets one already running.
    auto first = settings.saveTagNow(QStringLiteral("@taken"));
    // Returns at once without sending anything. The second name isn't queued either: "taken"
    // remains the single call after the gate opens.
    run(settings.saveTagNow(QStringLiteral("other")));
    fake.gate.open();
    run(std::move(first));
    EXPECT_EQ(fake.calls.filter(QStringLiteral("setGuildUsername")),
        QStringList{QStringLiteral("setGuildUsername g1 taken")});
    EXPECT_EQ(settings.tagError(), QStringLiteral("Имя уже занято"));
}

// The icon picker: a file read as bytes, cropped, uploaded, then the guild's icon address changed; an
// unreadable file, a cancelled crop and a failed upload or update each end in their own way.
TEST_F(GuildViews, IconPickReadsCropsUploadsAndSaysWhatFailed)
{
    loadGuild(FakeGuilds::snapshotOf(QStringLiteral("g1")));
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("icon.png"));
    QFile out(photo);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Not a real picture. The cropper is replaced below and the picker only hands the bytes on, so
    // any content will do.
    out.write("raw picture bytes");
    // Writes the buffered bytes to disk before the picker opens the same file.
    out.close();
    const QString empty = dir.filePath(QStringLiteral("empty.png"));
    // Opening for writing creates the file, and the temporary closes it again at the end of the
    // line with nothing in it.
    QFile(empty).open(QIODevice::WriteOnly);
    // The length of 12 takes in the three leading bytes, the space, the seven letters and the
    // closing zero byte. It is the 12 in the expected "uploadBytes 12 jpg".
    const QByteArray jpeg("\xFF\xD8\xFF cropped", 12);

    struct Case
    {
        const char *name;
        QString file;
        bool cropped;
        const char *failing;
        QStringList calls;
        QString toast;
    };
    const QString url = QUrl::fromLocalFile(photo).toString();
    // The calls must match exactly and in order, so each case also shows where the chain stops: a
    // failed upload never reaches updateGuild, and a failed update isn't followed by getGuild. A
    // cancelled crop sends nothing and says nothing. A file address and a plain path work alike.
    const Case cases[] = {
        {"saved", url, true, "",
            {QStringLiteral("uploadBytes 12 jpg"), QStringLiteral("updateGuild g1 /media/icon.jpg Guild"),
                QStringLiteral("getGuild g1")},
            {}},
        {"plain path", photo, true, "",
            {QStringLiteral("uploadBytes 12 jpg"), QStringLiteral("updateGuild g1 /media/icon.jpg Guild"),
                QStringLiteral("getGuild g1")},
            {}},
        {"empty file", empty, true, "", {}, QStringLiteral("Не удалось открыть файл")},
        {"missing file", dir.filePath(QStringLiteral("gone.png")), true, "", {},
            QStringLiteral("Не удалось открыть файл")},
        {"crop cancelled", url, false, "", {}, {}},
        {"upload fails", url, true, "uploadBytes", {QStringLiteral("uploadBytes 12 jpg")},
            QStringLiteral("Не удалось обновить")},
        {"update fails", url, true, "updateGuild",
            {QStringLiteral("uploadBytes 12 jpg"), QStringLiteral("updateGuild g1 /media/icon.jpg Guild")},
            QStringLiteral("Не удалось обновить")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake.calls.clear();
        fake.failing = {QString::fromLatin1(c.failing)};
        // The toast stays in the application state between cases, and an old message would hide a
        // missing one or spoil a case that expects none.
        app->clearToast();
        guilds::GuildIconPick pick;
        pick.setApp(app.get());
        QByteArray seen;
        // Stands in for the crop dialog. It notes the bytes it was given, then returns the
        // prepared picture, or no value for a cancelled crop.
        pick.setCropper([&, cropped = c.cropped](QByteArray bytes) -> QCoro::Task<std::optional<QByteArray>> {
            seen = bytes;
            co_return cropped ? std::optional<QByteArray>(jpeg) : std::nullopt;
        });
        run(pick.pickNow(QStringLiteral("g1"), c.file));
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(app->toast(), c.toast);
        // When the file can't be opened the cropper isn't reached and has seen nothing, so those
        // cases are left out.
        if (c.toast != QStringLiteral("Не удалось открыть файл")) {
            EXPECT_EQ(seen, QByteArray("raw picture bytes")); // the cropper got the file's bytes
        }
    }
    // The address from the successful cases is still in place after the failed ones.
    EXPECT_EQ(app->guilds()->guildById(QStringLiteral("g1"))->iconUrl, QStringLiteral("/media/icon.jpg"));
}

TEST_F(GuildViews, CreateFormGuardsAndJoins)
{
    guilds::GuildCreateForm form;
    form.setApp(app.get());
    run(form.createNow()); // no name: nothing
    EXPECT_TRUE(fake.calls.isEmpty());
    // Set by name, as a QML binding would do it. The spaces must be gone in the recorded call.
    form.setProperty("name", QStringLiteral("  Dev  "));
    // Holds the first request open, so the form is still busy at the second press.
    fake.held.insert(QStringLiteral("createGuild"));
    auto first = form.createNow();
    run(form.createNow()); // busy: a second press sends nothing
    fake.gate.open();
    run(std::move(first));
    EXPECT_EQ(fake.calls.filter(QStringLiteral("createGuild")), QStringList{QStringLiteral("createGuild Dev scratch")});

    EXPECT_TRUE(form.busy()); // a created guild closes the dialog; the form is not used again

    guilds::GuildCreateForm join;
    join.setApp(app.get());
    // The fake has no guild to offer yet, so the lookup fails: the field is marked invalid and the
    // button keeps the label for looking up.
    join.setProperty("invite", QStringLiteral("@nothing"));
    run(join.lookupNow());
    EXPECT_TRUE(join.invalid());
    EXPECT_EQ(join.joinLabel(), QStringLiteral("Продолжить"));
    // From here on a lookup finds this guild. Its preview also turns the button's label from
    // continuing to joining.
    fake.joinable = FakeGuilds::snapshotOf(QStringLiteral("g7"), QStringLiteral("Seven"));
    join.setProperty("invite", QStringLiteral("seven_slug"));
    run(join.lookupNow());
    EXPECT_EQ(join.preview().value(QStringLiteral("name")).toString(), QStringLiteral("Seven"));
    EXPECT_EQ(join.joinLabel(), QStringLiteral("Войти"));
    // Opens the dialog in the state first, so that its closing by joinNow() can be seen.
    app->guilds()->openCreate(true);
    run(join.joinNow());
    EXPECT_FALSE(app->guilds()->createOpen());
    // Joining goes on to open a channel of the new guild, without a separate openGuild() call.
    EXPECT_EQ(app->nav()->active(), QStringLiteral("gch_g7_a"));
}

TEST_F(GuildViews, DialogsNamePromptInviteAndDelete)
{
    loadGuild(FakeGuilds::snapshotOf(QStringLiteral("g1")));
    guilds::GuildDialogForm form;
    form.setApp(app.get());
    // Loading the guild made calls of its own, which would break the check for an empty list.
    fake.calls.clear();
    EXPECT_FALSE(run(form.submitNow(
        QStringLiteral("channel"), QStringLiteral("g1"), {}, QStringLiteral("   "), QStringLiteral("text"))));
    EXPECT_TRUE(fake.calls.isEmpty()); // a blank name sends nothing
    fake.held.insert(QStringLiteral("createChannel"));
    auto first = form.submitNow(QStringLiteral("channel"), QStringLiteral("g1"), QStringLiteral("cat_g1"),
        QStringLiteral("dev"), QStringLiteral("voice"));
    // Refused because the first one is still waiting at the gate. The single recorded call below
    // has the category of the first, which this one lacks.
    EXPECT_FALSE(run(form.submitNow(
        QStringLiteral("channel"), QStringLiteral("g1"), {}, QStringLiteral("dev"), QStringLiteral("voice"))));
    fake.gate.open();
    EXPECT_TRUE(run(std::move(first)));
    EXPECT_EQ(fake.calls.filter(QStringLiteral("createChannel")),
        QStringList{QStringLiteral("createChannel g1 dev voice cat_g1")});

    run(form.createInviteNow(QStringLiteral("g1")));
    EXPECT_EQ(form.token(), QStringLiteral("slug1"));
    form.copy();
    EXPECT_TRUE(form.copied());
    // The limit of 3 s leaves a slow machine twice the time the form needs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.copied(); }, 3000)); // cleared after 1.5 s

    // The sentence is translated as a template; the name goes in afterwards, whatever it holds.
    EXPECT_EQ(guilds::GuildDialogForm::deleteSentence(QStringLiteral("%1 общий")),
        QStringLiteral("Канал «%1 общий» будет удалён. Сообщения в нём пропадут."));
    // A deletion the service refuses must be reported to the user.
    fake.failing.insert(QStringLiteral("deleteChannel"));
    run(form.deleteChannelNow(QStringLiteral("g1"), QStringLiteral("gch_g1_a")));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось удалить канал"));
}

TEST(VoiceRules, AccentsColumnsAndTheSharer)
{
    const QColor theme(QStringLiteral("#5C8CFF"));
    // Only "#" with six hexadecimal digits counts. A wrong length, a wrong digit, an empty text
    // and even the name "red", which QColor itself would understand, fall back to the theme's
    // colour.
    const struct
    {
        const char *text;
        QColor expected;
    } accents[] = {{"#112233", QColor(QStringLiteral("#112233"))}, {"#12345", theme}, {"", theme}, {"red", theme},
        {"#1122334", theme}, {"#GG2233", theme}};
    for (const auto &c : accents)
        EXPECT_EQ(guilds::VoiceLook::accent(QString::fromLatin1(c.text), theme), c.expected) << c.text;
    // Compared with a tolerance, because QColor stores the alpha as an integer and returns a
    // rounded value.
    EXPECT_NEAR(guilds::VoiceLook::accentSoft(theme, true).alphaF(), 0.16, 0.01);
    EXPECT_NEAR(guilds::VoiceLook::accentSoft(theme, false).alphaF(), 0.12, 0.01);
    // Text is kept away from the extremes: black is raised to 0.3 with the flag on, and white is
    // lowered to 0.88 with it off.
    EXPECT_EQ(guilds::VoiceLook::accentText(QColor(0, 0, 0), true), QColor::fromRgbF(0.3f, 0.3f, 0.3f));
    EXPECT_EQ(guilds::VoiceLook::accentText(QColor(255, 255, 255), false), QColor::fromRgbF(0.88f, 0.88f, 0.88f));

    // Checks the steps: two to four members share two columns and the fifth brings a third. With
    // nobody there is still one column, and seven members don't add a fourth.
    const std::pair<int, int> columns[] = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {7, 3}};
    for (const auto &[members, expected] : columns)
        EXPECT_EQ(guilds::VoiceLook::tileColumns(members), expected) << members;

    auto member = [](const char *id, bool streaming) {
        return QVariantMap{
            {QStringLiteral("userId"), QString::fromLatin1(id)}, {QStringLiteral("streaming"), streaming}};
    };
    const QVariantList nobody{member("u1", false), member("u2", false)};
    const QVariantList streaming{member("u1", false), member("u2", true)};
    EXPECT_TRUE(guilds::VoiceLook::sharer(nobody, {}).isEmpty());
    // The room reports a share before the voice state says so: the member is found by identity.
    EXPECT_EQ(
        guilds::VoiceLook::sharer(nobody, QStringLiteral("u2")).value(QStringLiteral("userId")), QStringLiteral("u2"));
    // An identity that no member has gives an empty result rather than some other member.
    EXPECT_TRUE(guilds::VoiceLook::sharer(nobody, QStringLiteral("u9")).isEmpty());
    // Streaming without a room still shows the share.
    EXPECT_EQ(guilds::VoiceLook::sharer(streaming, {}).value(QStringLiteral("userId")), QStringLiteral("u2"));
}

// A voice channel with seven members: the row's card counts 7 and shows five faces, the unmuted ones with
// the halo; joined, the plate and the stage show, the own tile reads "Вы", a muted tile shows its microphone,
// a streaming member turns the stage into the share layout.
TEST_F(GuildViews, VoiceRowPlateAndStage)
{
    loadGuild(FakeGuilds::snapshotOf(QStringLiteral("g1")));
    const QString room = QStringLiteral("gch_g1_voice");
    FakePort port;
    // Deleted by the guard below. Locals are destroyed in reverse order, so the views, the window
    // and the engine go first, then the voice state they show, and last the port whose hooks it
    // uses.
    auto *voice = new state::GuildVoice(port.hooks());
    voice->attach(*app->guilds(), *app->nav(), *app->overlays());
    const auto gone = qScopeGuard([&] { delete voice; });
    // Seven members in the room: u2 is muted and u7 comes without a name.
    for (int i = 1; i <= 7; ++i)
        voice->onVoiceState(model::VoiceState{room, QStringLiteral("u%1").arg(i), true, i == 2, false,
            i == 7 ? QString() : QStringLiteral("Name %1").arg(i), {}});

    QQmlEngine engine;
    QmlWarnings warnings(engine);
    // Set before the first component is created, so that the views find the state as soon as their
    // bindings run.
    common::AppEnv::of(&engine)->setAppState(app.get());
    QQuickWindow window;
    window.resize(1180, 760);
    // Creates a view from the resources and shows it in the window. It returns null after
    // recording a failure, so callers must check before using the result.
    auto load = [&](const char *file, QVariantMap properties) {
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Guilds/qml/") + QLatin1String(file)));
        if (!component.isReady()) { // creating from a broken component crashes in this Qt
            ADD_FAILURE() << file << ": " << component.errorString().toStdString();
            return std::unique_ptr<QQuickItem>();
        }
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (item) {
            // This puts the item in the scene but doesn't make the window own it; the returned
            // pointer does. The views are declared after the window and so are destroyed before
            // it.
            item->setParentItem(window.contentItem());
            // A view without a height of its own gets 600, as an item of height 0 would have no
            // room to lay out its contents.
            item->setSize(QSizeF(300, item->height() > 0 ? item->height() : 600));
        }
        return std::unique_ptr<QQuickItem>(item);
    };
    auto row = load("GuildVoiceChannelRow.qml",
        {{QStringLiteral("channelId"), room}, {QStringLiteral("channelName"), QStringLiteral("Голосовой")},
            {QStringLiteral("guildId"), QStringLiteral("g1")}});
    ASSERT_TRUE(row);
    ASSERT_TRUE(findItem(row.get(), QStringLiteral("voiceCard_") + room)->isVisible());
    EXPECT_EQ(findItem(row.get(), QStringLiteral("voiceCount"))->property("text").toString(), QStringLiteral("7"));
    // Faces exist for u1 to u5. The other two members are present in the count alone.
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(findItem(row.get(), QStringLiteral("voiceFace_u%1").arg(i)) != nullptr, i <= 5) << i;
    // The border is a grouped property, so its width is read through the object behind it. A width
    // of 1 is the halo of the unmuted u1; the muted u2 below has 0.
    EXPECT_EQ(findItem(row.get(), QStringLiteral("voiceFace_u1"))
                  ->property("border")
                  .value<QObject *>()
                  ->property("width")
                  .toReal(),
        1.0);
    EXPECT_EQ(findItem(row.get(), QStringLiteral("voiceFace_u2"))
                  ->property("border")
                  .value<QObject *>()
                  ->property("width")
                  .toReal(),
        0.0);

    auto plate = load("VoiceConnectedPlate.qml", {});
    auto stage = load("VoiceStage.qml", {});
    ASSERT_TRUE(plate && stage);
    // Both views exist before joining but stay hidden, although the room already has members.
    EXPECT_FALSE(plate->isVisible());
    EXPECT_FALSE(stage->isVisible());
    run(voice->joinVoice(QStringLiteral("g1"), room));
    // The user's own state arrives under the name "Anna", yet the tile below must read "Вы"
    // because it goes by the id.
    voice->onVoiceState(model::VoiceState{room, QStringLiteral("u1"), true, false, false, QStringLiteral("Anna"), {}});
    EXPECT_TRUE(plate->isVisible());
    EXPECT_TRUE(stage->isVisible());
    auto *pill = findItem(row.get(), QStringLiteral("voicePill_") + room);
    EXPECT_TRUE(findText(pill, QStringLiteral("Вы здесь")));
    EXPECT_TRUE(findText(plate.get(), QStringLiteral("Говорит: Name 3"))); // u1 is the user, u2 is muted
    EXPECT_TRUE(findText(stage.get(), QStringLiteral("7 участн.")));
    EXPECT_TRUE(findText(findItem(stage.get(), QStringLiteral("voiceTile_u1")), QStringLiteral("Вы")));
    EXPECT_TRUE(
        findItem(findItem(stage.get(), QStringLiteral("voiceTile_u2")), QStringLiteral("tileMuted"))->isVisible());
    EXPECT_FALSE(
        findItem(findItem(stage.get(), QStringLiteral("voiceTile_u3")), QStringLiteral("tileMuted"))->isVisible());
    EXPECT_TRUE(findItem(stage.get(), QStringLiteral("stageGrid"))->isVisible());

    // The same state as before for u4 except for the streaming flag, which alone replaces the grid
    // with the share layout.
    voice->onVoiceState(model::VoiceState{room, QStringLiteral("u4"), true, false, true, QStringLiteral("Name 4"), {}});
    EXPECT_TRUE(findItem(stage.get(), QStringLiteral("stageShare"))->isVisible());
    EXPECT_TRUE(findText(stage.get(), QStringLiteral("Name 4 · демонстрация экрана")));

    // Closing the stage keeps the room and the plate; the plate's upper part brings it back.
    voice->closeStage();
    EXPECT_FALSE(stage->isVisible());
    EXPECT_TRUE(plate->isVisible());
    voice->openStage();
    EXPECT_TRUE(stage->isVisible());
    // Covers the whole test: a QML warning from loading, joining, sharing or closing fails it
    // here.
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(GuildViews, EveryViewLoadsWithoutWarningsEmptyAndWithAnOpenGuild)
{
    model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"));
    s.guild.iAmOwner = true;
    s.channels[1].unread = 3;
    fake.memberLists[QStringLiteral("g1")] = {member("u1", {}, true), member("u2")};
    // The empty pass comes first, while no guild has been loaded, because the second pass fills
    // the same application state.
    for (const bool withGuild : {false, true}) {
        SCOPED_TRACE(withGuild ? "open guild" : "empty");
        // A new engine for each pass, so nothing cached or bound in the first reaches the second.
        QQmlEngine engine;
        QmlWarnings warnings(engine);
        common::AppEnv::of(&engine)->setAppState(app.get());
        if (withGuild) {
            loadGuild(s);
            run(app->guilds()->openGuild(QStringLiteral("g1")));
            // Open settings and a selected role give the settings views something to show.
            app->guilds()->openSettings(QStringLiteral("g1"));
            app->guilds()->selectRole(QStringLiteral("g1"));
        }
        QQuickWindow window;
        window.resize(1180, 760);
        // Read from the resource directory, so a new view is covered without being named here.
        const QStringList files
            = QDir(QStringLiteral(":/Zelmor/Features/Guilds/qml")).entryList({QStringLiteral("*.qml")});
        // A wrong path would give an empty list, and the loop would then pass without having
        // loaded anything.
        ASSERT_GE(files.size(), 10);
        for (const QString &file : files) {
            QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Guilds/qml/") + file));
            std::unique_ptr<QObject> made(
                component.createWithInitialProperties(file == QLatin1String("GuildMemberList.qml")
                        ? QVariantMap{{QStringLiteral("guildId"), QStringLiteral("g1")}}
                        : QVariantMap{}));
            ASSERT_TRUE(made) << file.toStdString() << component.errorString().toStdString();
            // Not everything created has to be a visual item; what isn't one is only created and
            // destroyed.
            if (auto *item = qobject_cast<QQuickItem *>(made.get())) {
                item->setParentItem(window.contentItem());
                item->setSize(QSizeF(1180, 760));
            }
            // Lets late bindings and timers run while this file is still the one being blamed.
            QTest::qWait(50);
            EXPECT_TRUE(warnings.lines().isEmpty()) << file.toStdString() << ": " << warnings.text().toStdString();
            // Otherwise one view's warnings would also be reported against the files after it.
            warnings.clear();
        }
        app->guilds()->closeSettings();
    }
}

} // namespace
