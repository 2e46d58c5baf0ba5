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

class GuildOps : public testsupport::OperationsFixture
{ };

} // namespace

TEST_F(GuildOps, EachOperationFailsInItsOwnStyle)
{
    const QString g = QStringLiteral("g1"), u = QStringLiteral("u1"), ch = QStringLiteral("gch_1");
    struct Row
    {
        std::string op;
        std::string method;
        std::function<std::string()> run;
        grpc::StatusCode code;
        std::string message;
        std::string expected;
        bool logged;
    };
    using grpc::StatusCode;
    const auto denied = StatusCode::PERMISSION_DENIED;
    const std::vector<Row> rows = {
        {"fetchGuilds", "GetGuilds", [&] { return outcome(ops.fetchGuilds()); }, denied, "x", "empty", true},
        {"getGuild", "GetGuild", [&] { return outcome(ops.getGuild(g)); }, denied, "x", "none", true},
        {"getGuildMembers", "GetGuildMembers", [&] { return outcome(ops.getGuildMembers(g)); }, denied, "x", "empty",
            true},
        {"listGuildBans", "ListGuildBans", [&] { return outcome(ops.listGuildBans(g)); }, denied, "x", "empty", false},
        {"getGuildAuditLog", "GetGuildAuditLog", [&] { return outcome(ops.getGuildAuditLog(g)); }, denied, "x", "empty",
            false},
        {"previewGuildInvite", "PreviewGuildInvite",
            [&] { return outcome(ops.previewGuildInvite(QStringLiteral("s"))); }, denied, "x", "none", false},
        {"createGuild", "CreateGuild", [&] { return outcome(ops.createGuild(QStringLiteral("G"), {})); },
            StatusCode::RESOURCE_EXHAUSTED, "Слишком много серверов", "refused:Слишком много серверов", false},
        {"createGuild", "CreateGuild", [&] { return outcome(ops.createGuild(QStringLiteral("G"), {})); },
            StatusCode::RESOURCE_EXHAUSTED, "", "none", false},
        {"createGuild", "CreateGuild", [&] { return outcome(ops.createGuild(QStringLiteral("G"), {})); },
            StatusCode::UNAVAILABLE, "failed to connect to all addresses", "none", true},
        {"joinGuildBySlug", "JoinGuildByInvite", [&] { return outcome(ops.joinGuildBySlug(QStringLiteral("s"))); },
            denied, "x", "none", true},
        {"updateGuild", "UpdateGuild", [&] { return outcome(ops.updateGuild(g, {})); }, denied, "x", "none", true},
        {"setGuildUsername", "SetGuildUsername", [&] { return outcome(ops.setGuildUsername(g, QStringLiteral("n"))); },
            StatusCode::ALREADY_EXISTS, "x", "word:taken", false},
        {"setGuildUsername", "SetGuildUsername", [&] { return outcome(ops.setGuildUsername(g, QStringLiteral("n"))); },
            StatusCode::INVALID_ARGUMENT, "x", "word:invalid", false},
        {"setGuildUsername", "SetGuildUsername", [&] { return outcome(ops.setGuildUsername(g, QStringLiteral("n"))); },
            denied, "x", "word:error", false},
        {"leaveGuild", "LeaveGuild", [&] { return outcome(ops.leaveGuild(g)); }, denied, "x", "false", true},
        {"deleteGuild", "DeleteGuild", [&] { return outcome(ops.deleteGuild(g)); }, denied, "x", "false", true},
        {"createGuildInvite", "CreateGuildInvite", [&] { return outcome(ops.createGuildInvite(g)); }, denied, "x",
            "none", true},
        {"createGuildChannel", "CreateChannel",
            [&] { return outcome(ops.createGuildChannel(g, QStringLiteral("n"), QStringLiteral("guild_text"), {})); },
            denied, "x", "none", true},
        {"deleteGuildChannel", "DeleteChannel", [&] { return outcome(ops.deleteGuildChannel(g, ch)); }, denied, "x",
            "false", true},
        {"createGuildCategory", "CreateCategory",
            [&] { return outcome(ops.createGuildCategory(g, QStringLiteral("n"))); }, denied, "x", "none", true},
        {"reorderChannels", "ReorderChannels", [&] { return outcome(ops.reorderChannels(g, {})); }, denied, "x",
            "threw:7", true},
        {"createRole", "CreateRole", [&] { return outcome(ops.createRole(g, QStringLiteral("r"), {}, 8)); }, denied,
            "x", "none", true},
        {"updateRole", "UpdateRole", [&] { return outcome(ops.updateRole(g, QStringLiteral("r"), {})); }, denied, "x",
            "none", true},
        {"deleteRole", "DeleteRole", [&] { return outcome(ops.deleteRole(g, QStringLiteral("r"))); }, denied, "x",
            "false", false},
        {"banGuildMember", "BanGuildMember", [&] { return outcome(ops.banGuildMember(g, u)); }, denied, "x", "threw:7",
            true},
        {"unbanGuildMember", "UnbanGuildMember", [&] { return outcome(ops.unbanGuildMember(g, u)); }, denied, "x",
            "threw:7", true},
        {"kickGuildMember", "KickGuildMember", [&] { return outcome(ops.kickGuildMember(g, u)); }, denied, "x",
            "threw:7", true},
        {"timeoutMember", "TimeoutMember", [&] { return outcome(ops.timeoutMember(g, u, 1LL << 41)); }, denied, "x",
            "threw:7", true},
        {"joinVoice", "JoinVoice", [&] { return outcome(ops.joinVoice(g, ch)); }, denied, "x", "none", true},
        {"leaveVoice", "LeaveVoice", [&] { return outcome(ops.leaveVoice(g, ch)); }, denied, "x", "done", true},
        {"updateVoiceState", "UpdateVoiceState",
            [&] { return outcome(ops.updateVoiceState(g, ch, true, false, false)); }, denied, "x", "done", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.op + " refused with " + std::to_string(int(row.code)) + " \"" + row.message + "\"");
        const std::string path = "/talvik.GuildService/" + row.method;
        service.script(path, Outcome::error(row.code, row.message));
        console.clear();
        const std::size_t before = service.callsTo(path).size();
        EXPECT_EQ(row.run(), row.expected);
        EXPECT_EQ(service.callsTo(path).size(), before + 1);
        const QStringList lines = console.linesStartingWith(QStringLiteral("[TalvikService]"));
        if (row.logged) {
            EXPECT_EQ(lines, QStringList{testsupport::failLine(row.op, int(row.code), row.message)});
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('|').toStdString();
        }
    }
}

TEST_F(GuildOps, RequestsCarryTheirFixedFields)
{
    run(ops.getGuildMembers(QStringLiteral("g1"), QStringLiteral("ignored")));
    const auto members
        = service.callsTo("/talvik.GuildService/GetGuildMembers").back().requestAs<wire::GetGuildMembersRequest>();
    EXPECT_TRUE(members.has_query() && members.query().empty());
    EXPECT_TRUE(members.has_limit() && members.limit() == 0);
    EXPECT_TRUE(members.has_offset() && members.offset() == 0);

    // A move without a parent sends no parent id.
    std::vector<ChannelMove> moves{
        {QStringLiteral("gch_1"), std::nullopt, 0}, {QStringLiteral("gch_2"), QStringLiteral("cat_1"), 3}};
    run(ops.reorderChannels(QStringLiteral("g1"), moves));
    const auto reorder
        = service.callsTo("/talvik.GuildService/ReorderChannels").back().requestAs<wire::ReorderChannelsRequest>();
    ASSERT_EQ(reorder.positions_size(), 2);
    EXPECT_FALSE(reorder.positions(0).has_parent_id());
    EXPECT_TRUE(reorder.positions(0).has_position());
    EXPECT_EQ(reorder.positions(1).parent_id(), "cat_1");
    EXPECT_EQ(reorder.category_order_size(), 0);

    run(ops.updateVoiceState(QStringLiteral("g1"), QStringLiteral("v1"), true, false, true));
    const auto voice
        = service.callsTo("/talvik.GuildService/UpdateVoiceState").back().requestAs<wire::UpdateVoiceStateRequest>();
    EXPECT_TRUE(voice.deafened() && voice.streaming() && voice.has_muted() && !voice.muted());
    EXPECT_TRUE(voice.has_video() && !voice.video());

    GuildChanges changes;
    changes.name = QStringLiteral("Новое имя");
    run(ops.updateGuild(QStringLiteral("g1"), changes));
    const auto update
        = service.callsTo("/talvik.GuildService/UpdateGuild").back().requestAs<wire::UpdateGuildRequest>();
    EXPECT_TRUE(update.has_accent() && update.has_banner_url() && update.has_description() && update.has_icon_url()
        && update.has_system_channel_id());

    run(ops.createGuild(QStringLiteral("G"), QStringLiteral("gaming")));
    const auto create
        = service.callsTo("/talvik.GuildService/CreateGuild").back().requestAs<wire::CreateGuildRequest>();
    EXPECT_TRUE(create.has_icon_url() && create.icon_url().empty());
    EXPECT_EQ(create.template_(), "gaming");
}

TEST_F(GuildOps, SnapshotAnswersMapAndBadBytesGiveALogLine)
{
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
    const auto snapshot = run(ops.getGuild(QStringLiteral("g1")));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->guild.name, QStringLiteral("Клуб"));
    ASSERT_EQ(snapshot->channels.size(), 1);
    EXPECT_EQ(snapshot->channels[0].parentId, QStringLiteral("cat_1"));
    EXPECT_TRUE(snapshot->roles.isEmpty());

    wire::JoinVoiceResponse join;
    join.set_url("wss://sfu.example");
    join.set_token("room-token");
    join.set_configured(true);
    service.script("/talvik.GuildService/JoinVoice", Outcome::reply(join));
    const auto voice = run(ops.joinVoice(QStringLiteral("g1"), QStringLiteral("gch_1")));
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->token, QStringLiteral("room-token"));
    EXPECT_TRUE(voice->configured);

    // Bytes that are no GuildList: one failure line and an empty list.
    Outcome garbage;
    garbage.response = std::string("\x0a\xff\xff\xff\xff\x0f", 6);
    service.script("/talvik.GuildService/GetGuilds", garbage);
    console.clear();
    EXPECT_TRUE(run(ops.fetchGuilds()).isEmpty());
    const QStringList lines = console.linesStartingWith(QStringLiteral("[TalvikService] fetchGuilds failed: "));
    EXPECT_EQ(lines.size(), 1);

    // Many guilds map in full and in order.
    wire::GuildList many;
    for (int i = 0; i < 5000; ++i)
        many.add_guilds()->set_id("g" + std::to_string(i));
    service.script("/talvik.GuildService/GetGuilds", Outcome::reply(many));
    const QList<model::Guild> guilds = run(ops.fetchGuilds());
    ASSERT_EQ(guilds.size(), 5000);
    EXPECT_EQ(guilds.back().id, QStringLiteral("g4999"));
}
