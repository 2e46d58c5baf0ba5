// The chat info card's chat and leave row over the real application state: a guild channel is found in its
// loaded guild, and its row leaves the guild or deletes the channel through the guild's own operations; a
// channel record without its guild falls back to the chat's leave and delete.
#include "state/AppStateFixture.h"
#include "state/FakeGuilds.h"

#include "features/profile/ChatInfoModel.h"
#include "state/admin/AdminState.h"
#include "state/guilds/GuildState.h"

#include <QTest>

namespace {

using Leave = profile::ChatInfoModel::Leave;

// Runs the card model against a real application state whose guild service talks to a recording
// fake. Each case loads guild g1 with chosen permissions, opens the card through the admin state,
// reads the label and action, then calls leave() and looks at the fake's call log, the toast and
// the open modal. The fake is handed over as a raw pointer, so the fixture keeps it alive while
// the state may use it.
class ChatInfoModelTest : public AppStateTest
{
protected:
    std::unique_ptr<FakeGuilds> fake = std::make_unique<FakeGuilds>();
    profile::ChatInfoModel info;

    void SetUp() override
    {
        AppStateTest::SetUp();
        app->guilds()->setBackend(fake.get());
    }
    void TearDown() override
    {
        // The model is a fixture member and outlives this call, so it lets go of the state before
        // the base class tears it down.
        info.setApp(nullptr);
        AppStateTest::TearDown();
    }
    // A new state and guild service for the next case.
    void restart()
    {
        // The old state still points at the old fake, so teardown comes before the fake is
        // replaced. SetUp and TearDown stay paired with the framework's own calls around the test.
        TearDown();
        fake = std::make_unique<FakeGuilds>();
        SetUp();
    }
    // Guild g1 with its three channels loaded; `perms` is what the user may do in each.
    void loadGuild(qint64 perms)
    {
        model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"));
        // Permissions go into the snapshot before the sync reads it, and the model is attached
        // only once the guild is loaded.
        for (model::Chat &c : s.channels)
            c.myPerms = perms;
        fake->add(s);
        QCoro::waitFor(app->guilds()->sync());
        info.setApp(app.get());
    }
};

TEST_F(ChatInfoModelTest, GuildChannelIsFoundInItsGuildAndLeftThroughIt)
{
    struct Case
    {
        const char *what;
        qint64 perms;
        const char *label;
        Leave action;
        const char *call;
    };
    const Case cases[] = {
        {"a member leaves the guild", 256, "Выйти из сервера", Leave::LeaveGuild, "leaveGuild g1"},
        {"a channel manager deletes the channel", 256 | state::guildbits::kManageChannels, "Удалить канал",
            Leave::DeleteGuildChannel, "deleteChannel g1 gch_g1_a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        loadGuild(c.perms);
        app->admin()->openChatInfo(QStringLiteral("gch_g1_a"));
        EXPECT_EQ(info.chatId(), QStringLiteral("gch_g1_a")) << "found in the guild, not the open chat";
        EXPECT_EQ(info.name(), QStringLiteral("gch_g1_a"));
        EXPECT_EQ(info.leaveLabel(), QString::fromUtf8(c.label));
        EXPECT_EQ(info.leaveAction(), c.action);
        // Drops what loading the guild recorded, so that the wait below can only be met by a call
        // that leave() caused.
        fake->calls.clear();
        info.leave();
        EXPECT_TRUE(QTest::qWaitFor([&] { return fake->calls.contains(QString::fromUtf8(c.call)); }, 2000))
            << fake->calls.join(u',').toStdString();
        // The chat's own way of leaving must stay unused for a guild channel.
        EXPECT_TRUE(backend.callsStartingWith(QStringLiteral("removeMember")).isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return app->nav()->modal().isEmpty(); }, 2000))
            << "a channel that is gone closes its card";
    }
}

TEST_F(ChatInfoModelTest, RefusedGuildLeaveOrDeleteKeepsTheCardAndSaysSo)
{
    const std::tuple<qint64, const char *, const char *> cases[] = {
        {256, "leaveGuild", "Не удалось выйти"},
        {256 | state::guildbits::kManageChannels, "deleteChannel", "Не удалось удалить канал"},
    };
    for (const auto &[perms, call, toast] : cases) {
        SCOPED_TRACE(call);
        restart();
        // Set after restart(), which makes a new fake. Only the named call is refused, so the sync
        // in loadGuild still works.
        fake->failing = {QString::fromUtf8(call)};
        loadGuild(perms);
        app->admin()->openChatInfo(QStringLiteral("gch_g1_a"));
        info.leave();
        EXPECT_TRUE(QTest::qWaitFor([&] { return app->toast() == QString::fromUtf8(toast); }, 2000))
            << app->toast().toStdString();
        EXPECT_EQ(app->nav()->modal(), QStringLiteral("chatInfo"));
        EXPECT_TRUE(app->guilds()->guildById(QStringLiteral("g1")));
    }
}

TEST_F(ChatInfoModelTest, ChannelRecordWithoutGuildUsesTheChatsOwnLeave)
{
    loadGuild(256);
    model::Chat orphan = chat(QStringLiteral("gx"));
    // The label and the action are chosen separately: this kind gives the server wording, yet with
    // g1 as the only loaded guild the action is the chat's own leave.
    orphan.kind = QStringLiteral("guild_text");
    orphan.ownerId = QStringLiteral("u9");
    app->chatList()->setChats({orphan});
    app->admin()->openChatInfo(QStringLiteral("gx"));
    EXPECT_EQ(info.chatId(), QStringLiteral("gx"));
    EXPECT_EQ(info.leaveLabel(), QStringLiteral("Выйти из сервера"));
    EXPECT_EQ(info.leaveAction(), Leave::LeaveChat);

    // The same record with another owner turns the row from leaving into deleting, wording
    // included.
    orphan.ownerId = QStringLiteral("u1");
    app->chatList()->setChats({orphan});
    app->admin()->openChatInfo(QStringLiteral("gx"));
    EXPECT_EQ(info.leaveLabel(), QStringLiteral("Удалить группу"));
    EXPECT_EQ(info.leaveAction(), Leave::DeleteChat);
    fake->calls.clear();
    info.leave();
    EXPECT_TRUE(fake->calls.isEmpty()) << fake->calls.join(u',').toStdString();
}

} // namespace
