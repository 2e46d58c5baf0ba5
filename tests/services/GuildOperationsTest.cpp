// Guild operations against the test service over TLS on loopback.
#include "services/GuildOperations.h"
#include "services/ServiceCore.h"
#include "support/FakeConsole.h"
#include "support/FakeServiceCore.h"
#include "support/TestService.h"

#include <gtest/gtest.h>

#include <functional>

using namespace services;
using testsupport::FakeConsole;
using testsupport::Outcome;
using testsupport::outcome;
using testsupport::TestService;

namespace {

// The body is empty because the test service, the fake console and the refusal table runner used
// below all come from OperationsFixture. Deriving from it gives these tests a suite name of their
// own.
class GuildOps : public testsupport::OperationsFixture
{ };

} // namespace

// Each row holds the operation's name, the RPC it calls, a lambda that runs it, the status and
// text the service answers with, and the expected outcome as a word. setGuildUsername has three
// rows because its answer depends on the status: ALREADY_EXISTS gives "word:taken",
// INVALID_ARGUMENT "word:invalid" and PERMISSION_DENIED "word:error". createGuild has three to
// show that a refusal with text, one without text and an unreachable service all end as "nothing".
TEST_F(GuildOps, EachOperationFailsInItsOwnStyle)
{
    // The lambdas in the table capture these strings by reference, so they must stay in scope
    // until expectRefusals returns.
    const QString g = QStringLiteral("g1"), u = QStringLiteral("u1"), ch = QStringLiteral("gch_1");
    using grpc::StatusCode;
    // PERMISSION_DENIED is code 7 in gRPC, which is where the "failed:7" in some rows comes from.
    // Choosing another status here means changing those expected words too.
    const auto denied = StatusCode::PERMISSION_DENIED;
    // The failures come in three styles. reorderChannels, timeoutMember and the ban, unban and
    // kick operations keep the status code in their result, setGuildUsername turns it into a word,
    // and the other operations give back nothing, so their callers can't tell one refusal from
    // another.
    expectRefusals("GuildService",
        {
            {"fetchGuilds", "GetGuilds", [&](const char *op) { return outcome(op, s.guilds().fetchGuilds()); }, denied,
                "x", "nothing", true},
            {"getGuild", "GetGuild", [&](const char *op) { return outcome(op, s.guilds().getGuild(g)); }, denied, "x",
                "nothing", true},
            {"getGuildMembers", "GetGuildMembers",
                [&](const char *op) { return outcome(op, s.guilds().getGuildMembers(g)); }, denied, "x", "nothing",
                true},
            {"listGuildBans", "ListGuildBans", [&](const char *op) { return outcome(op, s.guilds().listGuildBans(g)); },
                denied, "x", "nothing", false},
            {"getGuildAuditLog", "GetGuildAuditLog",
                [&](const char *op) { return outcome(op, s.guilds().getGuildAuditLog(g)); }, denied, "x", "nothing",
                false},
            {"previewGuildInvite", "PreviewGuildInvite",
                [&](const char *op) { return outcome(op, s.guilds().previewGuildInvite(QStringLiteral("s"))); }, denied,
                "x", "nothing", false},
            {"createGuild", "CreateGuild",
                [&](const char *op) { return outcome(op, s.guilds().createGuild(QStringLiteral("G"), {})); },
                StatusCode::RESOURCE_EXHAUSTED, "Слишком много серверов", "nothing", false},
            {"createGuild", "CreateGuild",
                [&](const char *op) { return outcome(op, s.guilds().createGuild(QStringLiteral("G"), {})); },
                StatusCode::RESOURCE_EXHAUSTED, "", "nothing", false},
            {"createGuild", "CreateGuild",
                [&](const char *op) { return outcome(op, s.guilds().createGuild(QStringLiteral("G"), {})); },
                StatusCode::UNAVAILABLE, "failed to connect to all addresses", "nothing", true},
            {"joinGuildBySlug", "JoinGuildByInvite",
                [&](const char *op) { return outcome(op, s.guilds().joinGuildBySlug(QStringLiteral("s"))); }, denied,
                "x", "nothing", true},
            {"updateGuild", "UpdateGuild", [&](const char *op) { return outcome(op, s.guilds().updateGuild(g, {})); },
                denied, "x", "nothing", true},
            {"setGuildUsername", "SetGuildUsername",
                [&](const char *op) { return outcome(op, s.guilds().setGuildUsername(g, QStringLiteral("n"))); },
                StatusCode::ALREADY_EXISTS, "x", "word:taken", false},
            {"setGuildUsername", "SetGuildUsername",
                [&](const char *op) { return outcome(op, s.guilds().setGuildUsername(g, QStringLiteral("n"))); },
                StatusCode::INVALID_ARGUMENT, "x", "word:invalid", false},
            {"setGuildUsername", "SetGuildUsername",
                [&](const char *op) { return outcome(op, s.guilds().setGuildUsername(g, QStringLiteral("n"))); },
                denied, "x", "word:error", false},
            {"leaveGuild", "LeaveGuild", [&](const char *op) { return outcome(op, s.guilds().leaveGuild(g)); }, denied,
                "x", "nothing", true},
            {"deleteGuild", "DeleteGuild", [&](const char *op) { return outcome(op, s.guilds().deleteGuild(g)); },
                denied, "x", "nothing", true},
            {"createGuildInvite", "CreateGuildInvite",
                [&](const char *op) { return outcome(op, s.guilds().createGuildInvite(g)); }, denied, "x", "nothing",
                true},
            {"createGuildChannel", "CreateChannel",
                [&](const char *op) {
                    return outcome(
                        op, s.guilds().createGuildChannel(g, QStringLiteral("n"), QStringLiteral("guild_text"), {}));
                },
                denied, "x", "nothing", true},
            {"deleteGuildChannel", "DeleteChannel",
                [&](const char *op) { return outcome(op, s.guilds().deleteGuildChannel(g, ch)); }, denied, "x",
                "nothing", true},
            {"createGuildCategory", "CreateCategory",
                [&](const char *op) { return outcome(op, s.guilds().createGuildCategory(g, QStringLiteral("n"))); },
                denied, "x", "nothing", true},
            {"reorderChannels", "ReorderChannels",
                [&](const char *op) { return outcome(op, s.guilds().reorderChannels(g, {})); }, denied, "x", "failed:7",
                true},
            {"createRole", "CreateRole",
                [&](const char *op) { return outcome(op, s.guilds().createRole(g, QStringLiteral("r"), {}, 8)); },
                denied, "x", "nothing", true},
            {"updateRole", "UpdateRole",
                [&](const char *op) { return outcome(op, s.guilds().updateRole(g, QStringLiteral("r"), {})); }, denied,
                "x", "nothing", true},
            {"deleteRole", "DeleteRole",
                [&](const char *op) { return outcome(op, s.guilds().deleteRole(g, QStringLiteral("r"))); }, denied, "x",
                "nothing", false},
            {"banGuildMember", "BanGuildMember",
                [&](const char *op) { return outcome(op, s.guilds().banGuildMember(g, u)); }, denied, "x", "failed:7",
                true},
            {"unbanGuildMember", "UnbanGuildMember",
                [&](const char *op) { return outcome(op, s.guilds().unbanGuildMember(g, u)); }, denied, "x", "failed:7",
                true},
            {"kickGuildMember", "KickGuildMember",
                [&](const char *op) { return outcome(op, s.guilds().kickGuildMember(g, u)); }, denied, "x", "failed:7",
                true},
            {"timeoutMember", "TimeoutMember",
                [&](const char *op) { return outcome(op, s.guilds().timeoutMember(g, u, 1LL << 41)); }, denied, "x",
                "failed:7", true},
            {"joinVoice", "JoinVoice", [&](const char *op) { return outcome(op, s.guilds().joinVoice(g, ch)); }, denied,
                "x", "nothing", true},
            {"leaveVoice", "LeaveVoice", [&](const char *op) { return outcome(op, s.guilds().leaveVoice(g, ch)); },
                denied, "x", "nothing", true},
            {"updateVoiceState", "UpdateVoiceState",
                [&](const char *op) { return outcome(op, s.guilds().updateVoiceState(g, ch, true, false, false)); },
                denied, "x", "nothing", true},
        });
}

// Each step runs an operation, takes the newest recorded call to its RPC and parses the request
// back into its wire type. The checks are about what was really sent, so a field that is left out
// differs from one sent with its default value.
TEST_F(GuildOps, RequestsCarryTheirFixedFields)
{
    // The second argument is passed on purpose and must not reach the service: the request is
    // expected to carry an empty query, not "ignored".
    run(s.guilds().getGuildMembers(QStringLiteral("g1"), QStringLiteral("ignored")));
    const auto members
        = service.callsTo("/talvik.GuildService/GetGuildMembers").back().requestAs<wire::GetGuildMembersRequest>();
    // An unset protobuf field also reads as empty or 0, so comparing values alone would pass if
    // the field were never sent. Each has_ check proves that the field is on the wire.
    EXPECT_TRUE(members.has_query() && members.query().empty());
    EXPECT_TRUE(members.has_limit() && members.limit() == 0);
    EXPECT_TRUE(members.has_offset() && members.offset() == 0);

    // A move without a parent sends no parent id.
    std::vector<ChannelMove> moves{
        {QStringLiteral("gch_1"), std::nullopt, 0}, {QStringLiteral("gch_2"), QStringLiteral("cat_1"), 3}};
    // The first move has no parent and position 0, the second has parent "cat_1" and position 3.
    // Position 0 is the default of its type, so it is the value that would get lost if the
    // operation skipped defaults.
    run(s.guilds().reorderChannels(QStringLiteral("g1"), moves));
    const auto reorder
        = service.callsTo("/talvik.GuildService/ReorderChannels").back().requestAs<wire::ReorderChannelsRequest>();
    // This is an ASSERT because the lines below index positions 0 and 1, which must exist before
    // they are read.
    ASSERT_EQ(reorder.positions_size(), 2);
    EXPECT_FALSE(reorder.positions(0).has_parent_id());
    EXPECT_TRUE(reorder.positions(0).has_position());
    EXPECT_EQ(reorder.positions(1).parent_id(), "cat_1");
    // Only channel moves were passed in, so the request must not claim any order for the
    // categories.
    EXPECT_EQ(reorder.category_order_size(), 0);

    // The three flags go in as true, false, true and come out as four fields: deafened and
    // streaming are true, while muted and video are false.
    run(s.guilds().updateVoiceState(QStringLiteral("g1"), QStringLiteral("v1"), true, false, true));
    const auto voice
        = service.callsTo("/talvik.GuildService/UpdateVoiceState").back().requestAs<wire::UpdateVoiceStateRequest>();
    // muted and video are checked for presence as well as value, since a missing field would read
    // as false too and hide that nothing was sent for it.
    EXPECT_TRUE(voice.deafened() && voice.streaming() && voice.has_muted() && !voice.muted());
    EXPECT_TRUE(voice.has_video() && !voice.video());

    // Only the name is changed. The request must still contain accent, banner, description, icon
    // and system channel, so an update that names one property sends the others explicitly as
    // well. Their values are not checked here.
    GuildChanges changes;
    changes.name = QStringLiteral("Новое имя");
    run(s.guilds().updateGuild(QStringLiteral("g1"), changes));
    const auto update
        = service.callsTo("/talvik.GuildService/UpdateGuild").back().requestAs<wire::UpdateGuildRequest>();
    EXPECT_TRUE(update.has_accent() && update.has_banner_url() && update.has_description() && update.has_icon_url()
        && update.has_system_channel_id());

    // The second argument arrives as the template, and no icon is passed, so icon_url is expected
    // to be present and empty.
    run(s.guilds().createGuild(QStringLiteral("G"), QStringLiteral("gaming")));
    const auto create
        = service.callsTo("/talvik.GuildService/CreateGuild").back().requestAs<wire::CreateGuildRequest>();
    EXPECT_TRUE(create.has_icon_url() && create.icon_url().empty());
    // The generated accessor ends in an underscore because template is a C++ keyword.
    EXPECT_EQ(create.template_(), "gaming");
}

// The answer is scripted first and the operation run after it, so the test covers the way from
// reply bytes to model objects. It goes through a filled snapshot, a voice answer, bytes that
// can't be parsed and a long list.
TEST_F(GuildOps, SnapshotAnswersMapAndBadBytesGiveALogLine)
{
    // One guild, one channel inside a category and no roles: enough to show that nested fields are
    // mapped and that a missing repeated field becomes an empty list.
    wire::GuildResponse response;
    response.mutable_guild()->set_id("g1");
    response.mutable_guild()->set_name("Клуб");
    auto *channel = response.add_channels();
    channel->set_id("gch_1");
    channel->set_guild_id("g1");
    channel->set_parent_id("cat_1");
    channel->set_kind("guild_voice");
    response.add_categories()->set_id("cat_1");
    service.script("/talvik.GuildService/GetGuild", Outcome::reply(response));
    // The result is a temporary, so its value is copied out before the checks use it.
    const auto snapshot = run(s.guilds().getGuild(QStringLiteral("g1"))).value;
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->guild.name, QStringLiteral("Клуб"));
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(snapshot->channels.size(), 1);
    EXPECT_EQ(snapshot->channels[0].parentId, QStringLiteral("cat_1"));
    EXPECT_TRUE(snapshot->roles.isEmpty());

    wire::JoinVoiceResponse join;
    join.set_url("wss://sfu.example");
    join.set_token("room-token");
    join.set_configured(true);
    service.script("/talvik.GuildService/JoinVoice", Outcome::reply(join));
    // Both the token and the configured flag have to survive the mapping, since the answer sets
    // them separately.
    const auto voice = run(s.guilds().joinVoice(QStringLiteral("g1"), QStringLiteral("gch_1"))).value;
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->token, QStringLiteral("room-token"));
    EXPECT_TRUE(voice->configured);

    // Bytes that are no GuildList: one failure line and an empty list.
    Outcome garbage;
    // The bytes are set directly on the outcome because Outcome::reply is given a message, which
    // would always serialise to something that parses. The status is left alone, so the failure
    // comes from reading the answer and not from a refusal.
    garbage.response = std::string("\x0a\xff\xff\xff\xff\x0f", 6);
    service.script("/talvik.GuildService/GetGuilds", garbage);
    // Lines from the earlier calls are dropped so that the count below belongs to this one call.
    console.clear();
    EXPECT_EQ(outcome("fetchGuilds", s.guilds().fetchGuilds()), "nothing");
    const QStringList lines = console.linesStartingWith(QStringLiteral("[TalvikService] fetchGuilds failed: "));
    // Exactly one line is expected: none would hide the failure, and two would mean it is reported
    // at two levels.
    EXPECT_EQ(lines.size(), 1);

    // Many guilds map in full and in order.
    wire::GuildList many;
    // The ids run from g0 to g4999, so each shows its place in the list.
    for (int i = 0; i < 5000; ++i)
        many.add_guilds()->set_id("g" + std::to_string(i));
    service.script("/talvik.GuildService/GetGuilds", Outcome::reply(many));
    const QList<model::Guild> guilds = *run(s.guilds().fetchGuilds()).value;
    ASSERT_EQ(guilds.size(), 5000);
    // With 5000 entries and g4999 last, nothing was cut off at the end.
    EXPECT_EQ(guilds.back().id, QStringLiteral("g4999"));
}
