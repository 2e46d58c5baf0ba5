// A guild channel is not in the chat list: the labels and the recent searches find it in the guilds' cache.
#include "AppStateFixture.h"
#include "FakeGuilds.h"

#include "state/chatlist/SearchState.h"
#include "state/guilds/GuildState.h"
#include "state/live/ChatLabels.h"

namespace {

class GuildChannelLabelsTest : public AppStateTest
{
protected:
    FakeGuilds fake;

    void SetUp() override
    {
        AppStateTest::SetUp();
        // The backend has to be set and filled before sync(), because sync() is what brings the
        // guild into the cache that the test reads.
        app->guilds()->setBackend(&fake);
        model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"), QStringLiteral("Zelmor Dev"));
        s.guild.memberCount = 7;
        // Index 1 is "gch_g1_a", since snapshotOf puts the voice channel first.
        s.channels[1].peerReadSeq = 5;
        fake.add(s);
        QCoro::waitFor(app->guilds()->sync());
        // A listed group with the same shape of numbers, to tell the two lookups apart.
        auto group = chat(QStringLiteral("c1"), QString());
        // The group's 3 members and read mark 2 differ from the guild's 7 and 5, so a lookup in
        // the wrong place shows up as a wrong number.
        group.group = true;
        group.memberCount = 3;
        group.peerReadSeq = 2;
        loadChats({group});
    }
};

TEST_F(GuildChannelLabelsTest, ChannelsAreReadFromTheGuildCache)
{
    const model::Chat channel = *app->guilds()->channelById(QStringLiteral("gch_g1_a"));
    struct Case
    {
        const char *name;
        // A function rather than a value, so each lookup runs in the loop below, in table order,
        // and not while the table is built.
        std::function<QString()> got;
        QString expected;
    };
    const Case cases[] = {
        {"a channel's subtitle counts its guild's members",
            [&] { return app->labels()->chatHeaderSubtitle(channel).text; }, QStringLiteral("7 участников")},
        {"a group's subtitle counts its own",
            [&] { return app->labels()->chatHeaderSubtitle(*app->chatStore()->find(QStringLiteral("c1"))).text; },
            QStringLiteral("3 участника")},
        {"a channel without its guild in the cache counts what it knows",
            [&] {
                // The copy keeps its guildId and changes only the channel id. The expected 4, not
                // 7, shows that the guild's count is not used once the channel id is unknown to
                // the cache.
                model::Chat orphan = channel;
                orphan.id = QStringLiteral("gch_gone_a");
                orphan.memberCount = 4;
                return app->labels()->chatHeaderSubtitle(orphan).text;
            },
            QStringLiteral("4 участника")},
        {"the other side's read mark of a channel",
            [&] { return QString::number(app->labels()->peerReadSeqOf(QStringLiteral("gch_g1_a"))); },
            QStringLiteral("5")},
        {"of a listed chat", [&] { return QString::number(app->labels()->peerReadSeqOf(QStringLiteral("c1"))); },
            QStringLiteral("2")},
        {"of neither", [&] { return QString::number(app->labels()->peerReadSeqOf(QStringLiteral("gch_g1_x"))); },
            QStringLiteral("0")},
        {"a channel picked from search keeps its record among the recent ones",
            [&] {
                // Only the id is passed in, and the channel is not among the loaded chats, so its
                // guildId can come back only if the record was found in the guild cache.
                app->search()->pushRecent(QStringLiteral("gch_g1_a"));
                return app->search()->recentChatsById().value(QStringLiteral("gch_g1_a")).guildId;
            },
            QStringLiteral("g1")},
    };
    // The case name is attached to the failure, since all rows share one assertion.
    for (const Case &c : cases)
        EXPECT_EQ(c.got(), c.expected) << c.name;
}

} // namespace
