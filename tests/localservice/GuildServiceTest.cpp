// The local service's guilds: the seeded guild, rights the service enforces from the caller's roles
// (whatever a client shows), time-outs, invites with their preview, bans, the audit log, comment threads of
// channel posts, and guilds surviving a restart. A refused request changes nothing.
#include "LocalServiceFixture.h"

#include "services/ChatOperations.h"
#include "services/GuildOperations.h"
#include "services/ServerSession.h"
#include "storage/DeviceInstall.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The seeded guild's id is also the id of one of its roles, which is why the tests below pass it
// to setPerms as a role.
const QString kGuild = QStringLiteral("guild_zelmor");
const QString kGeneral = QStringLiteral("gch_general");

// Gives each test its own service process on a fresh data directory, with Anna and Boris signed
// in. Members are destroyed in reverse order, so the declarations have to stay in this one: the
// sessions go first, then the service is stopped, and only then is its directory removed.
class GuildService : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    localtest::ServiceProcess service{dir.path()};
    std::unique_ptr<localtest::Session> anna, boris;

    void SetUp() override
    {
        storage::DeviceInstall::resetForTesting();
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
        anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
        boris = localtest::signIn(service, QStringLiteral("boris@zelmor.local"), QStringLiteral("boris-local-2"));
        ASSERT_TRUE(anna && boris);
    }
    // Goes through the signed-in session of the given account, so the service judges each call by
    // that account's rights.
    services::GuildOperations &guilds(localtest::Session &s) { return s.client->guilds(); }
    // Turns success into 0, so a test can compare one number. In gRPC's numbering 5 is NOT_FOUND
    // and 7 is PERMISSION_DENIED.
    int code(const services::VoidResult &r) { return r.ok() ? 0 : r.code; }
    // Reads the guild afresh as Anna on each call, so it sees earlier changes. An unknown id gives
    // a default role and no failure.
    model::GuildRole role(const QString &id)
    {
        const auto snap = await(guilds(*anna).getGuild(kGuild));
        for (const auto &r : snap.value->roles)
            if (r.id == id)
                return r;
        return {};
    }
    // An update carries the whole role, so the present colour, name and flags are read first and
    // sent back with only the permissions changed. The reading is done as Anna even when another
    // account makes the update, so a refusal returned here comes from the update itself.
    int setPerms(localtest::Session &by, const QString &roleId, qint64 perms)
    {
        const model::GuildRole r = role(roleId);
        const auto done
            = await(guilds(by).updateRole(kGuild, roleId, {r.color, r.hoist, r.mentionable, r.name, perms}));
        return done.ok() ? 0 : done.code;
    }
};

// Checks the seeded guild as an ordinary member sees it: its parts are counted from one snapshot,
// its messages by paging through the text channels, and none of its channels may show up among
// Boris's chats.
TEST_F(GuildService, SeededGuildStaysOutOfTheChatList)
{
    const auto listed = await(guilds(*boris).fetchGuilds());
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value->size(), 1);
    EXPECT_FALSE(listed.value->first().iAmOwner);
    const auto snap = await(guilds(*boris).getGuild(kGuild));
    ASSERT_TRUE(snap.ok());
    EXPECT_EQ(snap.value->categories.size(), 3);
    EXPECT_EQ(snap.value->channels.size(), 6);
    EXPECT_EQ(snap.value->roles.size(), 3);
    int voice = 0;
    for (const model::Chat &c : snap.value->channels) {
        // Adds 1 for a voice channel and 0 for any other.
        voice += c.kind == QLatin1String("guild_voice");
        EXPECT_EQ(c.guildId, kGuild);
    }
    EXPECT_EQ(voice, 2);
    int messages = 0;
    for (const model::Chat &c : snap.value->channels) {
        if (c.kind != QLatin1String("guild_text"))
            continue; // the rules channel holds its one post
        qint64 before = 0;
        // Walks back through the channel: each request asks for messages before the first one of
        // the last page, so a page that starts at seq 201 is followed by a request for what
        // precedes 201. The check for an empty page comes before front() is used and also ends the
        // loop if hasMore is still set.
        for (;;) {
            const auto page = boris->history(c.id, before, 200);
            messages += int(page.messages.size());
            if (page.messages.empty() || !page.hasMore)
                break;
            before = page.messages.front().seq;
        }
    }
    EXPECT_EQ(messages, 1000);
    for (const model::Chat &c : boris->chats())
        EXPECT_FALSE(c.id.startsWith(QLatin1String("gch_"))) << c.id.toStdString();
}

TEST_F(GuildService, RightsComeFromTheCallersRoles)
{
    // Boris is a developer: no channel, role or member management.
    EXPECT_EQ(code(await(guilds(*boris).deleteGuildChannel(kGuild, kGeneral))), 7);
    // Tries to clear the permissions of the role that has the guild's id. The refusal matters for
    // the rest of the test, because Boris still has to be able to send right after it.
    EXPECT_EQ(setPerms(*boris, kGuild, 0), 7);
    EXPECT_EQ(code(await(guilds(*boris).kickGuildMember(kGuild, QStringLiteral("u3")))), 7);
    EXPECT_EQ(code(await(guilds(*boris).deleteGuild(kGuild))), 7);
    EXPECT_FALSE(await(guilds(*boris).getGuildAuditLog(kGuild)).ok());

    // Sending follows the masks: with the send bit gone from the roles he holds, his send is refused.
    ASSERT_TRUE(boris->send(kGeneral, QStringLiteral("пока можно")));
    // Boris holds both roles, so both are cut down to mask 1. That mask lacks the bit tested
    // further down: 1 & 256 is 0.
    EXPECT_EQ(setPerms(*anna, kGuild, 1), 0);
    EXPECT_EQ(setPerms(*anna, QStringLiteral("role_dev"), 1), 0);
    EXPECT_FALSE(boris->send(kGeneral, QStringLiteral("уже нельзя")));
    // The snapshot has to agree with the refusal: the permissions it reports to Boris are worked
    // out anew from the changed roles, in every channel.
    const auto snap = await(guilds(*boris).getGuild(kGuild));
    for (const model::Chat &c : snap.value->channels)
        EXPECT_EQ(c.myPerms & 256, 0);
    // The same role changes must not stop the guild's owner, whose rights do not hang on the
    // masks.
    EXPECT_TRUE(anna->send(kGeneral, QStringLiteral("владелец пишет всегда")));
}

TEST_F(GuildService, TimeOutBlocksSendingAndIsLogged)
{
    // Five minutes ahead, in milliseconds, which is long enough not to run out during the test.
    // The same value is compared below, so the service has to keep it to the millisecond.
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 300000;
    EXPECT_EQ(code(await(guilds(*anna).timeoutMember(kGuild, QStringLiteral("u2"), until))), 0);
    EXPECT_FALSE(boris->send(kGeneral, QStringLiteral("в тайм-ауте")));
    const auto members = await(guilds(*boris).getGuildMembers(kGuild));
    // Without this flag the test would pass when Boris is absent from the member list, since the
    // comparison in the loop would not run at all.
    bool seen = false;
    for (const auto &m : *members.value)
        if (m.userId == QLatin1String("u2")) {
            seen = true;
            EXPECT_EQ(m.timeoutUntil, until);
        }
    EXPECT_TRUE(seen);
    const auto log = await(guilds(*anna).getGuildAuditLog(kGuild));
    ASSERT_TRUE(log.ok());
    ASSERT_FALSE(log.value->isEmpty());
    // The time-out has to be the first entry of the log, and its target is given by display name
    // where the request gave the id u2.
    EXPECT_EQ(log.value->first().action, QStringLiteral("timeout"));
    EXPECT_EQ(log.value->first().target, QStringLiteral("Борис Ковалёв"));
}

// Follows one invite token through its life: previewed by an outsider, used to join, refused
// during a ban and accepted again once the ban is lifted.
TEST_F(GuildService, InvitesPreviewJoinAndBans)
{
    const auto made = await(guilds(*anna).createGuild(QStringLiteral("Клан"), QStringLiteral("community")));
    ASSERT_TRUE(made.ok());
    const QString id = made.value->guild.id;
    QStringList kinds;
    for (const model::Chat &c : made.value->channels)
        kinds << c.kind;
    // Compares the order as well as the kinds: a new community guild comes with two news channels,
    // then a text and a voice channel.
    EXPECT_EQ(kinds, (QStringList{"guild_news", "guild_news", "guild_text", "guild_voice"}));
    EXPECT_FALSE(await(guilds(*boris).getGuild(id)).ok()); // not a member: unknown to him

    // Boris is not a member yet, so he cannot make an invite to the guild. Anna, who created it,
    // can.
    const auto invite = await(guilds(*boris).createGuildInvite(id));
    EXPECT_FALSE(invite.ok());
    const auto link = await(guilds(*anna).createGuildInvite(id));
    ASSERT_TRUE(link.ok());
    const auto preview = await(guilds(*boris).previewGuildInvite(link.value->token));
    ASSERT_TRUE(preview.ok());
    EXPECT_EQ(preview.value->guild.name, QStringLiteral("Клан"));
    EXPECT_FALSE(preview.value->alreadyMember);
    EXPECT_FALSE(await(guilds(*boris).previewGuildInvite(QStringLiteral("no_such_slug"))).ok());
    ASSERT_TRUE(await(guilds(*boris).joinGuildBySlug(link.value->token)).ok());
    // The same token previews differently after the join, because alreadyMember is about the
    // account that asks.
    EXPECT_TRUE(await(guilds(*boris).previewGuildInvite(link.value->token)).value->alreadyMember);

    // The ban also ends the membership, so the guild becomes unknown to Boris again. Lifting it
    // does not bring him back: he has to join once more, and the old token still works for that.
    EXPECT_EQ(code(await(guilds(*anna).banGuildMember(id, QStringLiteral("u2")))), 0);
    EXPECT_FALSE(await(guilds(*boris).getGuild(id)).ok());
    EXPECT_FALSE(await(guilds(*boris).joinGuildBySlug(link.value->token)).ok()); // banned
    EXPECT_EQ(await(guilds(*anna).listGuildBans(id)).value->size(), 1);
    EXPECT_EQ(code(await(guilds(*anna).unbanGuildMember(id, QStringLiteral("u2")))), 0);
    EXPECT_TRUE(await(guilds(*boris).joinGuildBySlug(link.value->token)).ok());
}

// Voice channels: a join shows in every member's snapshot with the flags reported later; joining another
// channel moves the member; a text channel, flags for a channel one is not in, and non-members are refused;
// leaving ends the presence.
TEST_F(GuildService, VoicePresenceJoinFlagsMoveAndLeave)
{
    const QString voice = QStringLiteral("gch_voice");
    const QString call = QStringLiteral("gch_call");
    // Reads through Anna while Boris acts, so the checks cover what another member is shown.
    auto presence = [&] { return await(guilds(*anna).getGuild(kGuild)).value->voiceStates; };
    EXPECT_EQ(await(guilds(*boris).joinVoice(kGuild, kGeneral)).code, 5); // not a voice channel
    EXPECT_EQ(await(guilds(*boris).joinVoice(QStringLiteral("no_guild"), voice)).code, 5);
    ASSERT_TRUE(await(guilds(*boris).joinVoice(kGuild, voice)).ok());
    auto states = presence();
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states[0].userId, QStringLiteral("u2"));
    EXPECT_EQ(states[0].channelId, voice);
    EXPECT_FALSE(states[0].name.isEmpty());
    EXPECT_FALSE(states[0].muted);

    // Changes the flags of a presence that exists already. Only muted is read back afterwards.
    EXPECT_EQ(code(await(guilds(*boris).updateVoiceState(kGuild, voice, true, true, false))), 0);
    EXPECT_TRUE(presence()[0].muted);
    // Joins the second channel without leaving the first. One state has to remain, now naming the
    // new channel; two would mean the old presence was left behind.
    ASSERT_TRUE(await(guilds(*boris).joinVoice(kGuild, call)).ok());
    states = presence();
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states[0].channelId, call);
    // Boris has moved on to the other channel, so flags that name the old one are refused.
    EXPECT_NE(code(await(guilds(*boris).updateVoiceState(kGuild, voice, false, false, true))), 0);
    EXPECT_EQ(code(await(guilds(*boris).leaveVoice(kGuild, call))), 0);
    EXPECT_TRUE(presence().isEmpty());
}

// First ties a channel to a discussion group and follows one post's thread there, then restarts
// the service on the same data directory and counts Anna's guilds.
TEST_F(GuildService, CommentThreadsAndRestart)
{
    // The seeded channel gets the seeded group as its discussion; a post's thread takes a comment.
    ASSERT_EQ(code(await(anna->client->admin().setDiscussionGroup(QStringLiteral("c5"), QStringLiteral("g4")))), 0);
    const auto posts = boris->history(QStringLiteral("c5"));
    // Takes the last message of the page as the post to discuss.
    const QString postId = *posts.messages.back().id;
    const auto info = await(boris->client->chats().getDiscussion(QStringLiteral("c5"), postId));
    ASSERT_TRUE(info.ok() && *info.value);
    // The root is a message in the group that stands for the channel's post. Comments refer to it
    // by this id and not by the post's own.
    const QString root = (*info.value)->rootMessageId;
    EXPECT_EQ((*info.value)->groupId, QStringLiteral("g4"));
    EXPECT_EQ((*info.value)->commentCount, 0);
    const auto again = await(boris->client->chats().getDiscussion(QStringLiteral("c5"), postId));
    EXPECT_EQ((*again.value)->rootMessageId, root); // one root per post
    services::SendParts comment;
    // This id makes the message a comment on the post; the send itself goes to the group like any
    // other.
    comment.threadRootId = root;
    ASSERT_TRUE(
        await(boris->client->chats().sendText(QStringLiteral("g4"), QStringLiteral("Комментарий"), comment)).ok());
    const auto thread = await(anna->client->chats().getThread(QStringLiteral("g4"), root));
    ASSERT_TRUE(thread.ok());
    ASSERT_EQ(thread.value->messages.size(), 2u); // the root, then the comment
    EXPECT_EQ(thread.value->messages.back().threadRootId(), root);
    // The thread has two messages but the count is 1, since the root is not a comment.
    EXPECT_EQ((*await(anna->client->chats().getDiscussion(QStringLiteral("c5"), postId)).value)->commentCount, 1);

    // Guilds are kept across a restart.
    ASSERT_TRUE(await(guilds(*anna).createGuild(QStringLiteral("Останется"), QStringLiteral("scratch"))).ok());
    service.stop();
    ASSERT_TRUE(service.start());
    // Signs in anew after the restart, which replaces Anna's earlier session. The two guilds
    // expected are the seeded one and the one made just before the stop.
    anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
    ASSERT_TRUE(anna);
    EXPECT_EQ(await(guilds(*anna).fetchGuilds()).value->size(), 2);
}

} // namespace
