// Chat administration operations against the test service over TLS on loopback.
#include "services/AdminOperations.h"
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

class AdminOps : public testsupport::OperationsFixture
{ };

} // namespace

TEST_F(AdminOps, EachOperationFailsInItsOwnStyle)
{
    const QString c = QStringLiteral("c1"), u = QStringLiteral("u1");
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
    const std::vector<Row> rows = {
        {"createChat", "CreateChat", [&] { return outcome(ops.createChat(u)); }, StatusCode::NOT_FOUND, "no user",
            "threw:5", false},
        {"createGroup", "CreateGroup",
            [&] { return outcome(ops.createGroup(QStringLiteral("G"), {}, {u}, QStringLiteral("group"))); },
            StatusCode::INVALID_ARGUMENT, "Название занято", "refused:Название занято", false},
        {"createGroup", "CreateGroup",
            [&] { return outcome(ops.createGroup(QStringLiteral("G"), {}, {u}, QStringLiteral("group"))); },
            StatusCode::INVALID_ARGUMENT, "", "threw:3", false},
        {"createGroup", "CreateGroup",
            [&] { return outcome(ops.createGroup(QStringLiteral("G"), {}, {u}, QStringLiteral("group"))); },
            StatusCode::UNAVAILABLE, "failed to connect to all addresses", "threw:14", false},
        {"previewInvite", "PreviewInvite", [&] { return outcome(ops.previewInvite(QStringLiteral("t"))); },
            StatusCode::NOT_FOUND, "x", "none", false},
        {"joinByInvite", "JoinByInvite", [&] { return outcome(ops.joinByInvite(QStringLiteral("t"))); },
            StatusCode::NOT_FOUND, "x", "none", false},
        {"setChatInfo", "SetChatInfo", [&] { return outcome(ops.setChatInfo(c, QStringLiteral("n"), {})); },
            StatusCode::PERMISSION_DENIED, "x", "threw:7", true},
        {"setChatUsername", "SetChatUsername", [&] { return outcome(ops.setChatUsername(c, QStringLiteral("n"))); },
            StatusCode::ALREADY_EXISTS, "x", "word:taken", false},
        {"setChatUsername", "SetChatUsername", [&] { return outcome(ops.setChatUsername(c, QStringLiteral("n"))); },
            StatusCode::INVALID_ARGUMENT, "x", "word:invalid", false},
        {"setChatUsername", "SetChatUsername", [&] { return outcome(ops.setChatUsername(c, QStringLiteral("n"))); },
            StatusCode::UNAVAILABLE, "x", "word:error", false},
        {"setChatAvatar", "SetChatAvatar", [&] { return outcome(ops.setChatAvatar(c, QStringLiteral("/media/a"))); },
            StatusCode::PERMISSION_DENIED, "x", "threw:7", true},
        {"setChatSettings", "SetChatSettings", [&] { return outcome(ops.setChatSettings(c, {})); },
            StatusCode::PERMISSION_DENIED, "x", "threw:7", true},
        {"setChatPrefs", "SetChatPrefs", [&] { return outcome(ops.setChatPrefs(c, false, true, false)); },
            StatusCode::PERMISSION_DENIED, "x", "done", true},
        {"setDefaultPermissions", "SetDefaultPermissions", [&] { return outcome(ops.setDefaultPermissions(c, 7)); },
            StatusCode::PERMISSION_DENIED, "x", "threw:7", true},
        {"setDiscussionGroup", "SetDiscussionGroup", [&] { return outcome(ops.setDiscussionGroup(c, {})); },
            StatusCode::PERMISSION_DENIED, "x", "threw:7", false},
        {"transferOwnership", "TransferOwnership", [&] { return outcome(ops.transferOwnership(c, u)); },
            StatusCode::PERMISSION_DENIED, "x", "threw:7", true},
        {"deleteOwnedGroup", "DeleteChat", [&] { return outcome(ops.deleteOwnedGroup(c)); },
            StatusCode::PERMISSION_DENIED, "x", "false", false},
        {"getChatMembers", "GetChatMembers", [&] { return outcome(ops.getChatMembers(c, {})); },
            StatusCode::PERMISSION_DENIED, "x", "none", false},
        {"getChatAdminState", "GetChatAdminState", [&] { return outcome(ops.getChatAdminState(c)); },
            StatusCode::PERMISSION_DENIED, "x", "none", false},
        {"addMembers", "AddMembers", [&] { return outcome(ops.addMembers(c, {u})); }, StatusCode::PERMISSION_DENIED,
            "x", "threw:7", true},
        {"removeMember", "RemoveMember", [&] { return outcome(ops.removeMember(c, u)); },
            StatusCode::FAILED_PRECONDITION, "x", "word:owner", false},
        {"removeMember", "RemoveMember", [&] { return outcome(ops.removeMember(c, u)); }, StatusCode::PERMISSION_DENIED,
            "x", "word:error", false},
        {"setMemberRole", "SetMemberRole", [&] { return outcome(ops.setMemberRole(c, u, true)); },
            StatusCode::PERMISSION_DENIED, "x", "threw:7", true},
        {"restrictMember", "RestrictMember", [&] { return outcome(ops.restrictMember(c, u, 0, 0)); },
            StatusCode::PERMISSION_DENIED, "x", "threw:7", true},
        {"banMember", "BanMember", [&] { return outcome(ops.banMember(c, u)); }, StatusCode::PERMISSION_DENIED, "x",
            "threw:7", true},
        {"unbanMember", "UnbanMember", [&] { return outcome(ops.unbanMember(c, u)); }, StatusCode::PERMISSION_DENIED,
            "x", "threw:7", true},
        {"getRecentActions", "GetRecentActions", [&] { return outcome(ops.getRecentActions(c)); },
            StatusCode::PERMISSION_DENIED, "x", "empty", false},
        {"listInviteLinks", "ListInviteLinks", [&] { return outcome(ops.listInviteLinks(c)); },
            StatusCode::PERMISSION_DENIED, "x", "empty", false},
        {"createInviteLink", "CreateInviteLink", [&] { return outcome(ops.createInviteLink(c, 0, 0)); },
            StatusCode::PERMISSION_DENIED, "x", "none", false},
        {"revokeInviteLink", "RevokeInviteLink", [&] { return outcome(ops.revokeInviteLink(c, QStringLiteral("t"))); },
            StatusCode::PERMISSION_DENIED, "x", "threw:7", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.op + " refused with " + std::to_string(int(row.code)) + " \"" + row.message + "\"");
        const std::string path = "/talvik.ChatService/" + row.method;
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

TEST_F(AdminOps, RequestsCarryEveryFieldAndAnswersMap)
{
    // A demotion still sends the rights message; settings and prefs always send every flag.
    run(ops.setMemberRole(QStringLiteral("c"), QStringLiteral("u"), false));
    const auto role
        = service.callsTo("/talvik.ChatService/SetMemberRole").back().requestAs<wire::SetMemberRoleRequest>();
    EXPECT_TRUE(role.has_admin() && !role.admin());
    ASSERT_TRUE(role.has_rights());
    EXPECT_TRUE(role.rights().has_rights() && role.rights().rights() == 0);
    EXPECT_TRUE(role.rights().has_title() && role.rights().has_anon());

    run(ops.setChatPrefs(QStringLiteral("c"), false, true, false));
    const auto prefs
        = service.callsTo("/talvik.ChatService/SetChatPrefs").back().requestAs<wire::SetChatPrefsRequest>();
    EXPECT_TRUE(prefs.has_pin() && prefs.has_archived() && prefs.mute());

    ChatSettings settings;
    settings.slowmodeSeconds = 30;
    run(ops.setChatSettings(QStringLiteral("c"), settings));
    const auto set
        = service.callsTo("/talvik.ChatService/SetChatSettings").back().requestAs<wire::SetChatSettingsRequest>();
    EXPECT_EQ(set.slowmode_seconds(), 30);
    EXPECT_TRUE(set.has_autodelete_days() && set.has_history_visible() && set.has_sign_messages()
        && set.has_calls_disabled() && set.has_members_hidden());

    run(ops.restrictMember(QStringLiteral("c"), QStringLiteral("u"), 1LL << 40, 1LL << 41));
    const auto restrict
        = service.callsTo("/talvik.ChatService/RestrictMember").back().requestAs<wire::RestrictMemberRequest>();
    EXPECT_EQ(restrict.perms(), 1LL << 40);
    EXPECT_EQ(restrict.until(), 1LL << 41);
    EXPECT_TRUE(restrict.has_lift() && !restrict.lift());

    // Members: no filter sends "all"; a member without admin rights maps to 0, "" and false.
    wire::ChatMembersResponse members;
    auto *plain = members.add_members();
    plain->set_id("u1");
    plain->set_perms(1LL << 50);
    auto *admin = members.add_members();
    admin->mutable_admin()->set_rights(1LL << 35);
    admin->mutable_admin()->set_title("Модератор");
    admin->mutable_admin()->set_anon(true);
    service.script("/talvik.ChatService/GetChatMembers", Outcome::reply(members));
    const auto list = run(ops.getChatMembers(QStringLiteral("c"), QStringLiteral("q")));
    EXPECT_EQ(
        service.callsTo("/talvik.ChatService/GetChatMembers").back().requestAs<wire::GetChatMembersRequest>().filter(),
        "all");
    ASSERT_TRUE(list && list->size() == 2);
    EXPECT_EQ((*list)[0].adminRights, 0);
    EXPECT_TRUE((*list)[0].adminTitle.isEmpty());
    EXPECT_FALSE((*list)[0].adminAnon);
    EXPECT_EQ((*list)[0].perms, 1LL << 50);
    EXPECT_EQ((*list)[1].adminRights, 1LL << 35);
    EXPECT_EQ((*list)[1].adminTitle, QStringLiteral("Модератор"));
    EXPECT_TRUE((*list)[1].adminAnon);

    wire::InviteLinkList links;
    auto *link = links.add_links();
    link->set_token("tok");
    link->set_expires_at(1LL << 42);
    link->set_usage_limit(5);
    link->set_revoked(true);
    service.script("/talvik.ChatService/ListInviteLinks", Outcome::reply(links));
    const QList<model::InviteLink> mapped = run(ops.listInviteLinks(QStringLiteral("c")));
    ASSERT_EQ(mapped.size(), 1);
    EXPECT_EQ(mapped[0].token, QStringLiteral("tok"));
    EXPECT_EQ(mapped[0].expiresAt, 1LL << 42);
    EXPECT_TRUE(mapped[0].revoked);

    wire::CreateGroupResponse created;
    created.mutable_chat()->set_id("grp_1");
    created.mutable_chat()->set_prev((QChar(0x0001) + QStringLiteral("TLKE1:x")).toStdString());
    service.script("/talvik.ChatService/CreateGroup", Outcome::reply(created));
    const model::Chat group = run(ops.createGroup(QStringLiteral("G"), {}, {}, QStringLiteral("channel")));
    EXPECT_EQ(group.id, QStringLiteral("grp_1"));
    EXPECT_EQ(group.prev, QStringLiteral("Старое зашифрованное сообщение"));
}
