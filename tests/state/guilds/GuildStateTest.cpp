// Guilds in the state: the list and snapshots with the keep-read rule, navigation and its stored keys, the
// permission tests and name colours, the administration writes with their rollback and failure toasts.
#include "AppStateFixture.h"
#include "FakeGuilds.h"
#include "FakeVoice.h"

#include "state/guilds/GuildState.h"
#include "storage/PrefsStore.h"

#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Blocks on the task while Qt events go on being handled, so a test can call a coroutine and read
// the state on the next line. The task is moved in because a QCoro::Task cannot be copied.
template <typename T> T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
// Being no template, this overload wins for Task<>, so calls with and without a result read the
// same.
void run(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

// The app state of the base fixture joined to a fake guild service and a real preferences file in
// a temporary directory. Tests change what the service answers through fake, drive the guild state
// through guilds(), and read what was persisted through stored(). Both fake and store outlive the
// app's use of them: they are handed over as plain pointers.
class GuildStateTest : public AppStateTest
{
protected:
    FakeGuilds fake;
    QTemporaryDir dir;
    std::unique_ptr<storage::PrefsStore> store;

    void SetUp() override
    {
        // The store is built and put into prefsStore before the base set-up runs, so that it is
        // already there for it. The backend can only follow afterwards, because guilds() goes
        // through app.
        store = std::make_unique<storage::PrefsStore>(dir.filePath(QStringLiteral("prefs.json")));
        prefsStore = store.get();
        AppStateTest::SetUp();
        guilds()->setBackend(&fake);
    }
    void TearDown() override
    {
        // The base is torn down while the store still exists; resetting the store first would
        // leave prefsStore dangling during that step.
        AppStateTest::TearDown();
        store.reset();
    }
    state::GuildState *guilds() const { return app->guilds(); }
    QString stored(const QString &suffix) const
    {
        return store->getString(QStringLiteral("guild.u1.") + suffix).value_or(QStringLiteral("<none>"));
    }
    // Two guilds of the same shape. The tests rely on the channel order in these snapshots: the
    // voice channel at index 0, then gch_<guild>_a and gch_<guild>_b as text channels.
    void seedTwo()
    {
        fake.add(FakeGuilds::snapshotOf(QStringLiteral("g1")));
        fake.add(FakeGuilds::snapshotOf(QStringLiteral("g2")));
    }
    // Gives a writable channel inside the fake's own data, so that the next reload brings the
    // change. Callers use the result unchecked, so the id has to exist. The pointer holds only
    // until the channel list changes, and an unknown guild id would add an empty entry to stored.
    model::Chat *fakeChannel(const QString &guildId, const QString &id)
    {
        for (model::Chat &c : fake.stored[guildId].channels)
            if (c.id == id)
                return &c;
        return nullptr;
    }
};

TEST_F(GuildStateTest, SyncLoadsEverySnapshotAndRestoresOnce)
{
    seedTwo();
    run(guilds()->sync());
    EXPECT_TRUE(guilds()->loaded());
    EXPECT_TRUE(guilds()->navRestored());
    ASSERT_EQ(guilds()->guilds().size(), 2);
    EXPECT_TRUE(guilds()->snapshot(QStringLiteral("g1")));
    EXPECT_TRUE(guilds()->snapshot(QStringLiteral("g2")));
    // The channel is found by its id alone, without naming the guild, and has to carry the guild
    // of the snapshot it came from.
    EXPECT_EQ(guilds()->channelById(QStringLiteral("gch_g2_a"))->guildId, QStringLiteral("g2"));
    EXPECT_FALSE(guilds()->channelById(QStringLiteral("g1")).has_value()); // not a channel id: no search

    // Without a service client or a signed-in user the list empties, the local arrangement stays.
    guilds()->archiveGuild(QStringLiteral("g2"));
    guilds()->setBackend(nullptr);
    run(guilds()->sync());
    EXPECT_TRUE(guilds()->guilds().isEmpty());
    EXPECT_TRUE(guilds()->archivedIds().contains(QStringLiteral("g2")));
}

// Each case loads the guild twice. The first load sets what the user had, the second always
// reports 5 unread, and the result shows whether that 5 is believed. A channel at 0 stays at 0
// while its time is 1000 and takes the 5 once the time is 2000; a channel at 3 takes the 5 even
// without new activity.
TEST_F(GuildStateTest, ReloadKeepsReadChannelsRead)
{
    struct Case
    {
        const char *name;
        // Unread count in the first load, which decides whether the channel counts as read before
        // the second one.
        qint64 oldUnread;
        qint64 newTime;
        // True opens the channel itself between the two loads, false opens another chat. The open
        // channel ends at 0 although its time moved on.
        bool viewing;
        qint64 expected;
    };
    const Case cases[] = {
        {"read and quiet", 0, 1000, false, 0},
        {"read with new activity", 0, 2000, false, 5},
        {"unread before", 3, 1000, false, 5},
        {"looked at right now", 3, 2000, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a cleared session, so the unread count of the case before cannot
        // serve as the earlier state. The backend is set again afterwards rather than relied on to
        // survive the clearing.
        run(app->clearSession());
        guilds()->setBackend(&fake);
        fake.stored.clear();
        fake.list.clear();
        fake.add(FakeGuilds::snapshotOf(QStringLiteral("g1")));
        fakeChannel(QStringLiteral("g1"), QStringLiteral("gch_g1_a"))->unread = c.oldUnread;
        fakeChannel(QStringLiteral("g1"), QStringLiteral("gch_g1_a"))->mentionCount = 1;
        run(guilds()->refreshGuild(QStringLiteral("g1")));
        app->nav()->openChat(c.viewing ? QStringLiteral("gch_g1_a") : QStringLiteral("elsewhere"));
        // Looked up anew after the first load: iterating the fake's list for writing detaches it
        // from copies made meanwhile, so the edits below stay on the service side until the next
        // refresh.
        model::Chat *ch = fakeChannel(QStringLiteral("g1"), QStringLiteral("gch_g1_a"));
        ch->unread = 5;
        ch->timeUnix = c.newTime;
        ch->mentionCount = 2;
        run(guilds()->refreshGuild(QStringLiteral("g1")));
        const auto now = guilds()->channelById(QStringLiteral("gch_g1_a"));
        EXPECT_EQ(now->unread, c.expected);
        EXPECT_EQ(now->mentionCount, 2); // mentions always come from the service
    }
}

TEST_F(GuildStateTest, OpeningAGuildEntersItsRememberedOrFirstTextChannel)
{
    seedTwo();
    // A direct chat outside the guilds, opened before the first guild so that exitGuild has
    // somewhere to return to.
    loadChats({chat(QStringLiteral("d1"), QStringLiteral("u2"))});
    run(guilds()->sync());
    app->nav()->openChat(QStringLiteral("d1"));

    run(guilds()->openGuild(QStringLiteral("g1")));
    EXPECT_EQ(guilds()->activeGuildIdText(), QStringLiteral("g1"));
    EXPECT_EQ(app->nav()->active(), QStringLiteral("gch_g1_a")); // the voice channel listed first is skipped
    EXPECT_TRUE(app->nav()->hasActiveChat());
    EXPECT_EQ(app->nav()->activeChat().kind, QStringLiteral("guild_text"));
    // Moving to the second channel updates the remembered one at once. The stored map holds g1
    // only, since g2 has not been opened yet.
    guilds()->openChannel(QStringLiteral("gch_g1_b"));
    EXPECT_EQ(stored(QStringLiteral("active")), QStringLiteral("g1"));
    EXPECT_EQ(stored(QStringLiteral("channels")), QStringLiteral(R"({"g1":"gch_g1_b"})"));

    // Switching guilds keeps the chat first come from; exiting returns to it.
    run(guilds()->openGuild(QStringLiteral("g2")));
    // Returning to g1 enters gch_g1_b, the remembered channel, not the first text channel. The
    // switch by way of g2 must not replace d1 as the chat to go back to.
    run(guilds()->openGuild(QStringLiteral("g1")));
    EXPECT_EQ(app->nav()->active(), QStringLiteral("gch_g1_b"));
    guilds()->exitGuild();
    EXPECT_FALSE(guilds()->activeGuildId().has_value());
    EXPECT_EQ(app->nav()->active(), QStringLiteral("d1"));
    EXPECT_EQ(stored(QStringLiteral("active")), QString());

    // The remembered channel is gone: the first text channel, or the first channel without one.
    fake.stored[QStringLiteral("g1")].channels.removeAt(2);
    run(guilds()->refreshGuild(QStringLiteral("g1")));
    run(guilds()->openGuild(QStringLiteral("g1")));
    EXPECT_EQ(app->nav()->active(), QStringLiteral("gch_g1_a"));
    // With gch_g1_b gone already, taking out index 1 removes gch_g1_a and leaves only the voice
    // channel. The guild is exited before it is opened again, so the channel is chosen afresh.
    fake.stored[QStringLiteral("g1")].channels.removeAt(1);
    run(guilds()->refreshGuild(QStringLiteral("g1")));
    guilds()->exitGuild();
    run(guilds()->openGuild(QStringLiteral("g1")));
    EXPECT_EQ(app->nav()->active(), QStringLiteral("gch_g1_voice"));
}

// Each case writes the four stored keys as an earlier run might have left them, then syncs. The
// guild comes back only if it is listed and not archived; the remembered channel is loaded but not
// entered, so no chat is active afterwards.
TEST_F(GuildStateTest, RestoreShowsTheStoredGuildWithoutOpeningAChat)
{
    struct Case
    {
        const char *name;
        QString active;
        // Raw text of the archive key, so a case can also hold broken JSON. Text that does not
        // parse counts as an empty archive, and g2 is still shown.
        QString archived;
        QString expected;
    };
    const Case cases[] = {
        {"listed", QStringLiteral("g2"), QStringLiteral("[]"), QStringLiteral("g2")},
        {"archived", QStringLiteral("g2"), QStringLiteral(R"(["g2"])"), QString()},
        {"no longer listed", QStringLiteral("g9"), QStringLiteral("[]"), QString()},
        {"empty", QString(), QStringLiteral("[]"), QString()},
        {"malformed archive kept out", QStringLiteral("g2"), QStringLiteral("{oops"), QStringLiteral("g2")},
    };
    seedTwo();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        run(app->clearSession());
        guilds()->setBackend(&fake);
        // The keys are written after the session is cleared and before the sync, which is the step
        // that reads them.
        store->setString(QStringLiteral("guild.u1.active"), c.active);
        // The entry for x has an empty channel id and must be dropped on loading, while the one
        // for g2 next to it is kept.
        store->setString(QStringLiteral("guild.u1.channels"), QStringLiteral(R"({"g2":"gch_g2_b","x":""})"));
        store->setString(QStringLiteral("guild.u1.archived"), c.archived);
        // Only g1 survives from these three entries: one has an empty guild id and g2 holds a
        // number where a list belongs. Hence the size of 1 below.
        store->setString(
            QStringLiteral("guild.u1.collapsed"), QStringLiteral(R"({"g1":["cat_g1",""],"":["z"],"g2":3})"));
        run(guilds()->sync());
        EXPECT_EQ(guilds()->activeGuildIdText(), c.expected);
        EXPECT_TRUE(app->nav()->active().isEmpty());
        EXPECT_EQ(guilds()->lastChannels().value(QStringLiteral("g2")), QStringLiteral("gch_g2_b"));
        EXPECT_FALSE(guilds()->lastChannels().contains(QStringLiteral("x")));
        EXPECT_TRUE(guilds()->isCollapsed(QStringLiteral("g1"), QStringLiteral("cat_g1")));
        EXPECT_EQ(guilds()->collapsed().size(), 1);
    }
}

TEST_F(GuildStateTest, WithoutASignedInUserNothingIsStored)
{
    seedTwo();
    run(guilds()->sync());
    // The user goes only after the sync, so the guilds are there and the three actions below have
    // something to work on. The stored keys carry the user id, and without one nothing may be
    // written.
    account.in = false;
    run(guilds()->openGuild(QStringLiteral("g1")));
    guilds()->toggleCatCollapsed(QStringLiteral("g1"), QStringLiteral("cat_g1"));
    guilds()->archiveGuild(QStringLiteral("g2"));
    EXPECT_TRUE(store->keys().filter(QStringLiteral("guild.")).isEmpty());
}

TEST_F(GuildStateTest, CollapsedCategoriesAndArchiveAreStored)
{
    seedTwo();
    run(guilds()->sync());
    guilds()->toggleCatCollapsed(QStringLiteral("g1"), QStringLiteral("c1"));
    guilds()->toggleCatCollapsed(QStringLiteral("g2"), QStringLiteral("c2"));
    EXPECT_EQ(stored(QStringLiteral("collapsed")), QStringLiteral(R"({"g1":["c1"],"g2":["c2"]})"));
    // A second toggle expands the category again. It was the only one in g1, so the whole g1 entry
    // leaves the map instead of staying as an empty list.
    guilds()->toggleCatCollapsed(QStringLiteral("g1"), QStringLiteral("c1"));
    EXPECT_EQ(stored(QStringLiteral("collapsed")), QStringLiteral(R"({"g2":["c2"]})"));
    // An empty guild id is ignored: the map still has its one entry, g2.
    guilds()->toggleCatCollapsed(QString(), QStringLiteral("c1"));
    EXPECT_EQ(guilds()->collapsed().size(), 1);

    run(guilds()->openGuild(QStringLiteral("g1")));
    guilds()->archiveGuild(QStringLiteral("g1"));
    EXPECT_FALSE(guilds()->activeGuildId().has_value()); // the archived guild's view is left first
    EXPECT_EQ(app->toast(), QStringLiteral("Сервер перемещён в архив"));
    guilds()->archiveGuild(QStringLiteral("gone")); // not listed: still kept
    EXPECT_EQ(stored(QStringLiteral("archived")), QStringLiteral(R"(["g1","gone"])"));
    // Of the two archived ids only g1 belongs to a listed guild, so g2 alone is visible and "gone"
    // does not come first among the archived guilds.
    ASSERT_EQ(guilds()->visibleGuilds().size(), 1);
    EXPECT_EQ(guilds()->archivedGuilds().first().id, QStringLiteral("g1"));
    // The toast from archiving is cleared first; otherwise the check for an empty toast would see
    // the old text.
    app->clearToast();
    guilds()->unarchiveGuild(QStringLiteral("g2")); // not archived: nothing, no toast
    EXPECT_TRUE(app->toast().isEmpty());
    guilds()->unarchiveGuild(QStringLiteral("g1"));
    EXPECT_EQ(app->toast(), QStringLiteral("Сервер возвращён из архива"));
}

// Channel 1 has 4 unread and 1 mention, the muted channel 2 has 7 and 2. The unread total is 4,
// without the 7, and the mention total is 1 + 2 = 3. An unknown guild gives 0.
TEST_F(GuildStateTest, TotalsSkipMutedUnreadButCountTheirMentions)
{
    model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"));
    s.channels[1].unread = 4;
    s.channels[1].mentionCount = 1;
    s.channels[2].unread = 7;
    s.channels[2].mute = true;
    s.channels[2].mentionCount = 2;
    fake.add(s);
    run(guilds()->sync());
    EXPECT_EQ(guilds()->guildUnread(QStringLiteral("g1")), 4);
    EXPECT_EQ(guilds()->guildMentions(QStringLiteral("g1")), 3);
    EXPECT_EQ(guilds()->guildUnread(QStringLiteral("nope")), 0);

    // Live messages move them unless the user looks at the channel or wrote the message.
    guilds()->onChannelMessage(QStringLiteral("gch_g1_a"), true, false);
    guilds()->onChannelMessage(QStringLiteral("gch_g1_a"), false, true);
    EXPECT_EQ(guilds()->guildUnread(QStringLiteral("g1")), 5);
    EXPECT_EQ(guilds()->guildMentions(QStringLiteral("g1")), 4);
    // Opening the channel clears its 5 unread, and the message that follows is not counted because
    // the channel is on screen. What is left unread is in the muted channel, so the total is 0.
    guilds()->openChannel(QStringLiteral("gch_g1_a"));
    guilds()->onChannelMessage(QStringLiteral("gch_g1_a"), true, false);
    EXPECT_EQ(guilds()->guildUnread(QStringLiteral("g1")), 0);
}

TEST_F(GuildStateTest, GuildEventsDropReloadOrResync)
{
    seedTwo();
    run(guilds()->sync());
    run(guilds()->openGuild(QStringLiteral("g1")));
    // Opened so that the deletion has a sheet to close along with the guild view.
    guilds()->openMembersSheet();
    // The fake still holds g1, so its disappearance comes from the event itself and not from a
    // reload.
    run(guilds()->onGuildEvent(QStringLiteral("g1"), QStringLiteral("deleted")));
    EXPECT_FALSE(guilds()->activeGuildId().has_value());
    EXPECT_FALSE(guilds()->membersSheetOpen());
    EXPECT_FALSE(guilds()->guildById(QStringLiteral("g1")));
    EXPECT_FALSE(guilds()->snapshot(QStringLiteral("g1")));

    // Only the stored snapshot is renamed, not the fake's list, so the new name in the guild list
    // must come from reloading that one guild.
    fake.stored[QStringLiteral("g2")].guild.name = QStringLiteral("Renamed");
    run(guilds()->onGuildEvent(QStringLiteral("g2"), QStringLiteral("updated")));
    EXPECT_EQ(guilds()->guildById(QStringLiteral("g2"))->name, QStringLiteral("Renamed"));

    fake.calls.clear();
    // An event for a guild that is not listed cannot be met by reloading a known snapshot, so the
    // list is fetched again.
    run(guilds()->onGuildEvent(QStringLiteral("g3"), QStringLiteral("created")));
    EXPECT_TRUE(fake.calls.contains(QStringLiteral("fetchGuilds")));
}

// Tells a failed fetch from a shorter list: the failure leaves both guilds in place, while a
// successful answer without g2 removes it.
TEST_F(GuildStateTest, AListThatCannotBeFetchedKeepsTheGuildsListed)
{
    seedTwo();
    run(guilds()->sync());
    ASSERT_TRUE(guilds()->guildById(QStringLiteral("g1")));
    fake.failing.insert(QStringLiteral("fetchGuilds"));
    run(guilds()->sync());
    EXPECT_TRUE(guilds()->guildById(QStringLiteral("g1")));
    EXPECT_TRUE(guilds()->guildById(QStringLiteral("g2")));
    fake.failing.remove(QStringLiteral("fetchGuilds"));
    // The fake keeps snapshots and list apart, so g2 has to go from both.
    fake.stored.remove(QStringLiteral("g2"));
    fake.list.removeIf([](const model::Guild &g) { return g.id == QLatin1String("g2"); });
    run(guilds()->sync());
    EXPECT_TRUE(guilds()->guildById(QStringLiteral("g1")));
    EXPECT_FALSE(guilds()->guildById(QStringLiteral("g2"))) << "a list that comes is taken as it is";
}

// A member's guild permissions are the bits of all the channel masks or-ed together: 4 on one
// channel and 16 on another give 20, enough for roles and invitations but not for channels or the
// guild. An owner has -1, every bit set, even without a snapshot. The administrator bit grants all
// four rights although none of the other bits is set.
TEST_F(GuildStateTest, PermissionTests)
{
    struct Case
    {
        const char *name;
        bool owner;
        bool snapshot;
        // One mask for each channel the snapshot gets; an empty list makes a snapshot without
        // channels.
        std::vector<qint64> channelMasks;
        // The expected combined mask, compared exactly, so a stray bit fails the case.
        qint64 perms;
        bool manage, roles, guild, invite;
    };
    const Case cases[] = {
        {"owner without snapshot", true, false, {}, -1, true, true, true, true},
        {"member without snapshot", false, false, {}, 0, false, false, false, false},
        {"administrator on one channel", false, true, {0, state::guildbits::kAdministrator}, 8388608, true, true, true,
            true},
        {"manage channels only", false, true, {2, 0}, 2, true, false, false, false},
        {"or over channels", false, true, {4, 16}, 20, false, true, false, true},
        {"snapshot without channels", false, true, {}, 0, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake.list.clear();
        fake.stored.clear();
        model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"));
        s.guild.iAmOwner = c.owner;
        // The ready-made channels are removed, because their own masks would otherwise be or-ed
        // into the result.
        s.channels.clear();
        for (qint64 mask : c.channelMasks) {
            s.channels.append(
                FakeGuilds::channel(QStringLiteral("g1"), QStringLiteral("gch_%1").arg(s.channels.size())));
            s.channels.last().myPerms = mask;
        }
        fake.list.append(s.guild);
        // Without this entry the guild is listed but has no snapshot, which is the state the first
        // two cases test.
        if (c.snapshot)
            fake.stored.insert(QStringLiteral("g1"), s);
        run(app->clearSession());
        guilds()->setBackend(&fake);
        run(guilds()->sync());
        EXPECT_EQ(guilds()->myGuildPerms(QStringLiteral("g1")), c.perms);
        EXPECT_EQ(guilds()->canManage(QStringLiteral("g1")), c.manage);
        EXPECT_EQ(guilds()->canManageRoles(QStringLiteral("g1")), c.roles);
        EXPECT_EQ(guilds()->canManageGuild(QStringLiteral("g1")), c.guild);
        EXPECT_EQ(guilds()->canInvite(QStringLiteral("g1")), c.invite);
    }
}

TEST_F(GuildStateTest, MemberColourTakesTheHighestColouredRole)
{
    model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"));
    // The everyone role has the guild's id as its own. It gets a colour and the highest position
    // here, so it would win every comparison if it were not left out.
    s.roles[0].color = QStringLiteral("#000000"); // the everyone role never colours
    s.roles[0].position = 99;
    const auto role = [](const char *id, const char *color, qint64 position) {
        model::GuildRole r;
        r.id = QString::fromLatin1(id);
        r.guildId = QStringLiteral("g1");
        r.color = QString::fromLatin1(color);
        r.position = position;
        return r;
    };
    // The positions set up the contests below: a tie at 5, a role without colour at 9, and at 7
    // one whose colour is a word and not a hex value.
    s.roles << role("low", "#112233", 1) << role("tieA", "#aa0000", 5) << role("tieB", "#00bb00", 5)
            << role("plain", "", 9) << role("bad", "red", 7);
    fake.add(s);
    fake.memberLists[QStringLiteral("g1")] = {{QStringLiteral("u7"), QStringLiteral("Vera"), {}, {}, {}, {},
        {QStringLiteral("low"), QStringLiteral("tieB")}, 0, false}};
    run(guilds()->sync());
    const auto color = [&](QStringList roles) {
        const auto c = guilds()->memberColor(QStringLiteral("g1"), roles);
        return c ? c->name() : QStringLiteral("none");
    };
    EXPECT_EQ(color({QStringLiteral("g1"), QStringLiteral("low")}), QStringLiteral("#112233"));
    // Both tied roles stand at position 5 and beat low at 1. The tie goes to tieA although the
    // member's list names tieB first.
    EXPECT_EQ(
        color({QStringLiteral("tieB"), QStringLiteral("tieA"), QStringLiteral("low")}), QStringLiteral("#aa0000"));
    EXPECT_EQ(color({QStringLiteral("plain")}), QStringLiteral("none"));
    EXPECT_EQ(color({QStringLiteral("bad"), QStringLiteral("low")}), QStringLiteral("none")); // the winner has no hex
    EXPECT_EQ(color({QStringLiteral("g1")}), QStringLiteral("none"));

    // The cached lookup does not fetch anything: it has no answer until members() has loaded the
    // list. Vera has low and tieB, so her colour is then #00bb00.
    EXPECT_FALSE(guilds()->memberColorCached(QStringLiteral("g1"), QStringLiteral("u7")).has_value());
    const auto members = run(guilds()->members(QStringLiteral("g1")));
    EXPECT_EQ(members.size(), 1);
    EXPECT_EQ(
        guilds()->memberColorCached(QStringLiteral("g1"), QStringLiteral("u7"))->name(), QStringLiteral("#00bb00"));
}

TEST_F(GuildStateTest, RefusedRoleUpdatePutsTheOldRoleBackAndReloads)
{
    model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"));
    fake.add(s);
    run(guilds()->sync());
    model::GuildRole edited = s.roles[0];
    edited.perms = 0;
    fake.failing.insert(QStringLiteral("updateRole"));
    // Held as well as failing: the call waits at the gate, which leaves time to look at the state
    // between the local change and the refusal.
    fake.held.insert(QStringLiteral("updateRole"));
    // A QCoro task starts running when it is called and goes on to its first suspension, so the
    // edit is already in the snapshot before anything waits on the task.
    auto pending = guilds()->updateRole(QStringLiteral("g1"), edited);
    EXPECT_EQ(guilds()->snapshot(QStringLiteral("g1"))->roles[0].perms, 0); // shown at once
    fake.gate.open();
    EXPECT_FALSE(run(std::move(pending)));
    EXPECT_EQ(guilds()->snapshot(QStringLiteral("g1"))->roles[0].perms, 256);
    // The reload comes last, after the refusal, so the service has the final word on the role.
    EXPECT_EQ(fake.calls.last(), QStringLiteral("getGuild g1"));
}

// The order is what counts: the local edit "mine", a reload that brings "theirs", then the
// refusal. A rollback that did not notice the newer snapshot would write the old role over the
// other user's change.
TEST_F(GuildStateTest, RollbackLeavesASnapshotReloadedMeanwhileAlone)
{
    fake.add(FakeGuilds::snapshotOf(QStringLiteral("g1")));
    run(guilds()->sync());
    model::GuildRole edited = fake.stored[QStringLiteral("g1")].roles[0];
    edited.name = QStringLiteral("mine");
    fake.failing.insert(QStringLiteral("updateRole"));
    fake.held.insert(QStringLiteral("updateRole"));
    auto pending = guilds()->updateRole(QStringLiteral("g1"), edited);
    // Someone else renamed the role; that reload lands before the refusal.
    fake.stored[QStringLiteral("g1")].roles[0].name = QStringLiteral("theirs");
    // Only updateRole is held, so this reload finishes while the edit is still waiting at the
    // gate.
    run(guilds()->refreshGuild(QStringLiteral("g1")));
    fake.gate.open();
    EXPECT_FALSE(run(std::move(pending)));
    EXPECT_EQ(guilds()->snapshot(QStringLiteral("g1"))->roles[0].name, QStringLiteral("theirs"));
}

TEST_F(GuildStateTest, ModerationWithoutAServiceIsNoSuccess)
{
    guilds()->setBackend(nullptr);
    // Without a backend no request can be made, and that must show the same failure toast as a
    // refusal.
    run(guilds()->banMember(QStringLiteral("g1"), QStringLiteral("u2")));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось сохранить"));

    guilds()->setBackend(&fake);
    fake.add(FakeGuilds::snapshotOf(QStringLiteral("g1")));
    app->clearToast();
    run(guilds()->timeoutMember(QStringLiteral("g1"), QStringLiteral("u3"), 300000));
    EXPECT_TRUE(app->toast().isEmpty());
    // The list is compared whole: the request, then one reload that brings in its effect. No sync
    // ran before, so no other calls are in it.
    EXPECT_EQ(fake.calls, (QStringList{QStringLiteral("timeoutMember g1 u3 300000"), QStringLiteral("getGuild g1")}));

    fake.calls.clear();
    fake.failing.insert(QStringLiteral("kickMember"));
    run(guilds()->kickMember(QStringLiteral("g1"), QStringLiteral("u3")));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось сохранить"));
    EXPECT_EQ(fake.calls, QStringList{QStringLiteral("kickMember g1 u3")}); // no reload after a refusal
}

TEST_F(GuildStateTest, CreatingAndJoining)
{
    // False opens the dialog for creating, true for joining. It stays open after a refusal, so the
    // user can try again.
    guilds()->openCreate(false);
    fake.refusal = QStringLiteral("Слишком много серверов");
    EXPECT_FALSE(run(guilds()->createGuild(QStringLiteral("Dev"), QStringLiteral("gaming"))));
    EXPECT_EQ(app->toast(), QStringLiteral("Слишком много серверов")); // as written
    EXPECT_TRUE(guilds()->createOpen());

    fake.refusal = QString();
    // A counter, not a flag, so the test compares with its value before: a successful creation
    // raises it by exactly one.
    const quint64 tabs = app->lookup()->mobileServersTabSeq();
    EXPECT_TRUE(run(guilds()->createGuild(QStringLiteral("Dev"), QStringLiteral("gaming"))));
    EXPECT_FALSE(guilds()->createOpen());
    EXPECT_EQ(guilds()->activeGuildIdText(), QStringLiteral("gnew"));
    EXPECT_EQ(app->nav()->active(), QStringLiteral("gch_gnew_a"));
    EXPECT_EQ(app->lookup()->mobileServersTabSeq(), tabs + 1);

    guilds()->openCreate(true);
    // No guild is joinable yet, so the slug finds nothing. After the successful join there are two
    // guilds, the created one and g5.
    EXPECT_FALSE(run(guilds()->joinBySlug(QStringLiteral("nothing"))));
    fake.joinable = FakeGuilds::snapshotOf(QStringLiteral("g5"));
    EXPECT_TRUE(run(guilds()->joinBySlug(QStringLiteral("abc"))));
    EXPECT_FALSE(guilds()->createOpen());
    EXPECT_FALSE(guilds()->createJoin());
    EXPECT_EQ(app->nav()->active(), QStringLiteral("gch_g5_a"));
    EXPECT_EQ(guilds()->guilds().size(), 2);
}

TEST_F(GuildStateTest, ChannelAndRoleWrites)
{
    fake.add(FakeGuilds::snapshotOf(QStringLiteral("g1")));
    run(guilds()->sync());
    fake.calls.clear();
    EXPECT_FALSE(run(guilds()->createChannel(QStringLiteral("g1"), QStringLiteral("  "), QStringLiteral("text"), {})));
    EXPECT_TRUE(fake.calls.isEmpty()); // a blank name sends nothing
    // The name is sent trimmed, " news " as "news", and success is followed by a reload of the
    // guild.
    EXPECT_TRUE(run(guilds()->createChannel(
        QStringLiteral("g1"), QStringLiteral(" news "), QStringLiteral("news"), QStringLiteral("cat_g1"))));
    EXPECT_EQ(
        fake.calls, (QStringList{QStringLiteral("createChannel g1 news news cat_g1"), QStringLiteral("getGuild g1")}));

    fake.calls.clear();
    // Positions follow the index in the given list, and an unknown id still uses up its place:
    // gch_g1_b gets 0, missing 1 and gch_g1_a 2. The request carries all three, and no reload
    // follows.
    run(guilds()->reorderChannels(QStringLiteral("g1"), QStringLiteral("cat_g1"),
        {QStringLiteral("gch_g1_b"), QStringLiteral("missing"), QStringLiteral("gch_g1_a")}));
    EXPECT_EQ(guilds()->channelById(QStringLiteral("gch_g1_b"))->position, 0);
    EXPECT_EQ(guilds()->channelById(QStringLiteral("gch_g1_a"))->position, 2);
    EXPECT_EQ(fake.calls,
        QStringList{QStringLiteral("reorderChannels g1 gch_g1_b/cat_g1/0,missing/cat_g1/1,gch_g1_a/cat_g1/2")});
    fake.failing.insert(QStringLiteral("reorderChannels"));
    // Unlike a refused role edit, a refused reorder is not rolled back: the toast appears, but
    // gch_g1_a keeps the new position 0.
    run(guilds()->reorderChannels(QStringLiteral("g1"), QString(), {QStringLiteral("gch_g1_a")}));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось сохранить"));
    EXPECT_EQ(guilds()->channelById(QStringLiteral("gch_g1_a"))->position, 0); // kept locally

    fake.calls.clear();
    EXPECT_TRUE(run(guilds()->createRole(QStringLiteral("g1"), QStringLiteral("Mods"), 4)));
    EXPECT_EQ(fake.calls.first(), QStringLiteral("createRole g1 Mods [] 4"));
    EXPECT_EQ(guilds()->selectedRoleIdText(), QStringLiteral("rnew")); // the new role is selected

    // A value in the result is the reason the name was not taken over; an empty optional means
    // success.
    EXPECT_EQ(run(guilds()->setUsername(QStringLiteral("g1"), QStringLiteral("taken"))), QStringLiteral("taken"));
    EXPECT_FALSE(run(guilds()->setUsername(QStringLiteral("g1"), QStringLiteral("free"))).has_value());

    EXPECT_TRUE(run(guilds()->setGuildIcon(QStringLiteral("g1"), QByteArray("png"), QStringLiteral("png"))));
    EXPECT_EQ(guilds()->guildById(QStringLiteral("g1"))->iconUrl, QStringLiteral("/media/icon.png"));
    // The icon is uploaded before the guild can point to it, so a failed upload fails the whole
    // change.
    fake.failing.insert(QStringLiteral("uploadBytes"));
    EXPECT_FALSE(run(guilds()->setGuildIcon(QStringLiteral("g1"), QByteArray("png"), QStringLiteral("png"))));
}

TEST_F(GuildStateTest, LeavingAndDeletingDropTheGuildAtOnce)
{
    seedTwo();
    run(guilds()->sync());
    run(guilds()->openGuild(QStringLiteral("g1")));
    EXPECT_TRUE(run(guilds()->leaveGuild(QStringLiteral("g1"))));
    EXPECT_FALSE(guilds()->activeGuildId().has_value());
    EXPECT_FALSE(guilds()->guildById(QStringLiteral("g1")));
    // A refused deletion must leave g2 listed; the guild goes only when the service agrees.
    fake.failing.insert(QStringLiteral("deleteGuild"));
    EXPECT_FALSE(run(guilds()->deleteGuild(QStringLiteral("g2"))));
    EXPECT_TRUE(guilds()->guildById(QStringLiteral("g2")));
}

TEST_F(GuildStateTest, EscapeClosesTheGuildOverlays)
{
    guilds()->openSettings(QStringLiteral("g1"));
    // The role selection belongs to the settings overlay: closing that must clear it too, or the
    // next opening would start on an old role.
    guilds()->selectRole(QStringLiteral("r1"));
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_FALSE(guilds()->settingsGuildId().has_value());
    EXPECT_FALSE(guilds()->selectedRoleId().has_value());
    guilds()->openCreate(true);
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_FALSE(guilds()->createOpen());
    EXPECT_FALSE(guilds()->createJoin());
}

// The voice side of the guild state: snapshots and events fill who is where (each snapshot taken in once),
// Escape and opening a chat hide the stage without leaving, and it is found again from the guild state.
// The voice channel one is in goes (deleted by someone, its guild deleted or left): the voice session ends with
// it, not left nameless until leave is pressed.
TEST_F(GuildStateTest, TheVoiceSessionEndsWithItsChannelOrGuild)
{
    fake.add(FakeGuilds::snapshotOf(QStringLiteral("g1")));
    fake.add(FakeGuilds::snapshotOf(QStringLiteral("g2")));
    FakePort port;
    auto *voice = new state::GuildVoice(port.hooks());
    voice->attach(*guilds(), *app->nav(), *app->overlays());
    // Declared after port, so it runs first at the end of the test and voice is gone before the
    // port it reports to.
    const auto gone = qScopeGuard([&] { delete voice; });
    run(guilds()->sync());

    run(voice->joinVoice(QStringLiteral("g1"), QStringLiteral("gch_g1_voice")));
    ASSERT_TRUE(voice->joined());
    run(guilds()->refreshGuild(QStringLiteral("g1"))); // another snapshot with the channel: still in
    EXPECT_TRUE(voice->joined());
    // The voice channel is the first in the snapshot. The event makes the guild state reload, and
    // the session ends because the new snapshot lacks its channel.
    fake.stored[QStringLiteral("g1")].channels.removeFirst(); // deleted on the service
    run(guilds()->onGuildEvent(QStringLiteral("g1"), QStringLiteral("channel_deleted")));
    EXPECT_FALSE(voice->joined());
    EXPECT_FALSE(voice->stageOpen());
    EXPECT_TRUE(voice->voiceChannelId().isEmpty());
    EXPECT_EQ(port.log.last(), QStringLiteral("LeaveVoice g1 gch_g1_voice"));

    run(voice->joinVoice(QStringLiteral("g2"), QStringLiteral("gch_g2_voice")));
    ASSERT_TRUE(voice->joined());
    // Here the whole guild goes by the event, without a changed snapshot, and the session has to
    // end just the same.
    run(guilds()->onGuildEvent(QStringLiteral("g2"), QStringLiteral("deleted")));
    EXPECT_FALSE(voice->joined());
}

TEST_F(GuildStateTest, VoiceSideFollowsSnapshotsEventsAndTheStage)
{
    model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"));
    const QString room = QStringLiteral("gch_g1_voice");
    s.voiceStates = {model::VoiceState{room, QStringLiteral("u2"), true, false, false, QStringLiteral("Boris"), {}}};
    fake.add(s);
    FakePort port;
    auto *voice = new state::GuildVoice(port.hooks());
    voice->attach(*guilds(), *app->nav(), *app->overlays());
    const auto gone = qScopeGuard([&] { delete voice; }); // the fake room writes into the port's log
    EXPECT_EQ(state::GuildVoice::of(guilds()), voice);
    run(guilds()->sync());
    ASSERT_EQ(voice->count(room), 1);
    // Vera arrives muted and Boris leaves, so the count goes from 1 to 2 and back to 1.
    voice->onVoiceState(model::VoiceState{room, QStringLiteral("u3"), true, true, false, QStringLiteral("Vera"), {}});
    voice->onVoiceState(model::VoiceState{room, QStringLiteral("u2"), false, false, false, {}, {}});
    EXPECT_EQ(voice->count(room), 1);
    guilds()->notify(); // the same snapshot again brings back nobody the events removed
    EXPECT_EQ(voice->count(room), 1);
    // The fake's snapshot still lists Boris as present, so taking in the new one adds him to Vera
    // and gives 2.
    run(guilds()->refreshGuild(QStringLiteral("g1"))); // a new one adds its states
    EXPECT_EQ(voice->count(room), 2);

    run(voice->joinVoice(QStringLiteral("g1"), room));
    ASSERT_TRUE(voice->joined());
    EXPECT_TRUE(voice->stageOpen());
    EXPECT_EQ(voice->speakingName(), QStringLiteral("Boris")); // Vera is muted
    EXPECT_TRUE(app->overlays()->closeTopOverlay()); // Escape: the stage hides, the room stays
    EXPECT_FALSE(voice->stageOpen());
    EXPECT_TRUE(voice->joined());
    EXPECT_FALSE(app->overlays()->isOpen(state::Overlay::GuildStage));
    voice->openStage();
    EXPECT_TRUE(app->overlays()->isOpen(state::Overlay::GuildStage));
    app->nav()->openChat(QStringLiteral("d1"));
    EXPECT_FALSE(voice->stageOpen());
    EXPECT_TRUE(voice->joined());
    // One join and no leave in the log: hiding the stage, by Escape or by opening a chat, never
    // reached the service.
    EXPECT_EQ(port.log.filter(QStringLiteral("Voice")), QStringList{QStringLiteral("JoinVoice g1 ") + room});
}

} // namespace
