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

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class AdminOps : public testsupport::OperationsFixture
{ };

} // namespace

// The same refusal must reach callers differently depending on the operation. PERMISSION_DENIED
// becomes failed:7 for setChatInfo, nothing for getChatMembers and word:error for removeMember, so
// changing how one operation reports errors means changing its row here.
TEST_F(AdminOps, EachOperationFailsInItsOwnStyle)
{
    // The lambdas in the table capture these by reference, so they may only be called while this
    // test body is running.
    const QString c = QStringLiteral("c1"), u = QStringLiteral("u1");
    using grpc::StatusCode;
    // A row names the operation, the RPC it calls, the call itself, the status and message of the
    // refusal, and the outcome expected from it. The number after failed: is the gRPC status code,
    // so NOT_FOUND gives failed:5. The two names can differ: deleteOwnedGroup goes out as
    // DeleteChat. Operations that answer with a word have a row for each word, such as taken,
    // invalid and error for setChatUsername.
    expectRefusals("ChatService",
        {
            {"createChat", "CreateChat", [&](const char *op) { return outcome(op, s.admin().createChat(u)); },
                StatusCode::NOT_FOUND, "no user", "failed:5", false},
            {"createGroup", "CreateGroup",
                [&](const char *op) {
                    // The first of three createGroup rows: a refusal that comes with a readable
                    // text from the service.
                    return outcome(op, s.admin().createGroup(QStringLiteral("G"), {}, {u}, QStringLiteral("group")));
                },
                StatusCode::INVALID_ARGUMENT, "Название занято", "failed:3", false},
            {"createGroup", "CreateGroup",
                [&](const char *op) {
                    // The same status with an empty message, which must still end as a failure
                    // with code 3.
                    return outcome(op, s.admin().createGroup(QStringLiteral("G"), {}, {u}, QStringLiteral("group")));
                },
                StatusCode::INVALID_ARGUMENT, "", "failed:3", false},
            {"createGroup", "CreateGroup",
                [&](const char *op) {
                    // A connection failure instead of an answer. It keeps its own code, 14, and is
                    // not folded into the refusals above.
                    return outcome(op, s.admin().createGroup(QStringLiteral("G"), {}, {u}, QStringLiteral("group")));
                },
                StatusCode::UNAVAILABLE, "failed to connect to all addresses", "failed:14", false},
            {"previewInvite", "PreviewInvite",
                [&](const char *op) { return outcome(op, s.admin().previewInvite(QStringLiteral("t"))); },
                StatusCode::NOT_FOUND, "x", "nothing", false},
            {"joinByInvite", "JoinByInvite",
                [&](const char *op) { return outcome(op, s.admin().joinByInvite(QStringLiteral("t"))); },
                StatusCode::NOT_FOUND, "x", "nothing", false},
            {"setChatInfo", "SetChatInfo",
                [&](const char *op) { return outcome(op, s.admin().setChatInfo(c, QStringLiteral("n"), {})); },
                StatusCode::PERMISSION_DENIED, "x", "failed:7", true},
            {"setChatUsername", "SetChatUsername",
                [&](const char *op) { return outcome(op, s.admin().setChatUsername(c, QStringLiteral("n"))); },
                StatusCode::ALREADY_EXISTS, "x", "word:taken", false},
            {"setChatUsername", "SetChatUsername",
                [&](const char *op) { return outcome(op, s.admin().setChatUsername(c, QStringLiteral("n"))); },
                StatusCode::INVALID_ARGUMENT, "x", "word:invalid", false},
            {"setChatUsername", "SetChatUsername",
                [&](const char *op) { return outcome(op, s.admin().setChatUsername(c, QStringLiteral("n"))); },
                StatusCode::UNAVAILABLE, "x", "word:error", false},
            {"setChatAvatar", "SetChatAvatar",
                [&](const char *op) { return outcome(op, s.admin().setChatAvatar(c, QStringLiteral("/media/a"))); },
                StatusCode::PERMISSION_DENIED, "x", "failed:7", true},
            {"setChatSettings", "SetChatSettings",
                [&](const char *op) { return outcome(op, s.admin().setChatSettings(c, {})); },
                StatusCode::PERMISSION_DENIED, "x", "failed:7", true},
            {"setChatPrefs", "SetChatPrefs",
                [&](const char *op) { return outcome(op, s.admin().setChatPrefs(c, false, true, false)); },
                StatusCode::PERMISSION_DENIED, "x", "nothing", true},
            {"setDefaultPermissions", "SetDefaultPermissions",
                [&](const char *op) { return outcome(op, s.admin().setDefaultPermissions(c, 7)); },
                StatusCode::PERMISSION_DENIED, "x", "failed:7", true},
            {"setDiscussionGroup", "SetDiscussionGroup",
                [&](const char *op) { return outcome(op, s.admin().setDiscussionGroup(c, {})); },
                StatusCode::PERMISSION_DENIED, "x", "failed:7", false},
            {"transferOwnership", "TransferOwnership",
                [&](const char *op) { return outcome(op, s.admin().transferOwnership(c, u)); },
                StatusCode::PERMISSION_DENIED, "x", "failed:7", true},
            {"deleteOwnedGroup", "DeleteChat",
                [&](const char *op) { return outcome(op, s.admin().deleteOwnedGroup(c)); },
                StatusCode::PERMISSION_DENIED, "x", "nothing", false},
            {"getChatMembers", "GetChatMembers",
                [&](const char *op) { return outcome(op, s.admin().getChatMembers(c, {})); },
                StatusCode::PERMISSION_DENIED, "x", "nothing", false},
            {"getChatAdminState", "GetChatAdminState",
                [&](const char *op) { return outcome(op, s.admin().getChatAdminState(c)); },
                StatusCode::PERMISSION_DENIED, "x", "nothing", false},
            {"addMembers", "AddMembers", [&](const char *op) { return outcome(op, s.admin().addMembers(c, {u})); },
                StatusCode::PERMISSION_DENIED, "x", "failed:7", true},
            {"removeMember", "RemoveMember", [&](const char *op) { return outcome(op, s.admin().removeMember(c, u)); },
                StatusCode::FAILED_PRECONDITION, "x", "word:owner", false},
            {"removeMember", "RemoveMember", [&](const char *op) { return outcome(op, s.admin().removeMember(c, u)); },
                StatusCode::PERMISSION_DENIED, "x", "word:error", false},
            {"setMemberRole", "SetMemberRole",
                [&](const char *op) { return outcome(op, s.admin().setMemberRole(c, u, true)); },
                StatusCode::PERMISSION_DENIED, "x", "failed:7", true},
            {"restrictMember", "RestrictMember",
                [&](const char *op) { return outcome(op, s.admin().restrictMember(c, u, 0, 0)); },
                StatusCode::PERMISSION_DENIED, "x", "failed:7", true},
            {"banMember", "BanMember", [&](const char *op) { return outcome(op, s.admin().banMember(c, u)); },
                StatusCode::PERMISSION_DENIED, "x", "failed:7", true},
            {"unbanMember", "UnbanMember", [&](const char *op) { return outcome(op, s.admin().unbanMember(c, u)); },
                StatusCode::PERMISSION_DENIED, "x", "failed:7", true},
            {"getRecentActions", "GetRecentActions",
                [&](const char *op) { return outcome(op, s.admin().getRecentActions(c)); },
                StatusCode::PERMISSION_DENIED, "x", "nothing", false},
            {"listInviteLinks", "ListInviteLinks",
                [&](const char *op) { return outcome(op, s.admin().listInviteLinks(c)); },
                StatusCode::PERMISSION_DENIED, "x", "nothing", false},
            {"createInviteLink", "CreateInviteLink",
                [&](const char *op) { return outcome(op, s.admin().createInviteLink(c, 0, 0)); },
                StatusCode::PERMISSION_DENIED, "x", "nothing", false},
            {"revokeInviteLink", "RevokeInviteLink",
                [&](const char *op) { return outcome(op, s.admin().revokeInviteLink(c, QStringLiteral("t"))); },
                StatusCode::PERMISSION_DENIED, "x", "failed:7", true},
        });
}

// Runs operations one after another and looks at both directions: the request the service
// recorded, and the model objects made from a scripted reply. The has_ checks matter because a
// false or 0 that was sent reads the same as a field that was never set; only presence tells them
// apart.
TEST_F(AdminOps, RequestsCarryEveryFieldAndAnswersMap)
{
    // A demotion still sends the rights message; settings and prefs always send every flag.
    run(s.admin().setMemberRole(QStringLiteral("c"), QStringLiteral("u"), false));
    // The last recorded call to the method is the one just run, so this has to be read before the
    // same method is called again.
    const auto role
        = service.callsTo("/talvik.ChatService/SetMemberRole").back().requestAs<wire::SetMemberRoleRequest>();
    // A demotion is an explicit false. Were the field absent, the value alone would look the same.
    EXPECT_TRUE(role.has_admin() && !role.admin());
    ASSERT_TRUE(role.has_rights());
    // The rights are 0, yet they must be present, so that the request states that none are left.
    EXPECT_TRUE(role.rights().has_rights() && role.rights().rights() == 0);
    EXPECT_TRUE(role.rights().has_title() && role.rights().has_anon());

    run(s.admin().setChatPrefs(QStringLiteral("c"), false, true, false));
    const auto prefs
        = service.callsTo("/talvik.ChatService/SetChatPrefs").back().requestAs<wire::SetChatPrefsRequest>();
    // Of the three flags passed only the middle one is true, and it has to arrive as mute. The
    // other two are false and must be sent all the same.
    EXPECT_TRUE(prefs.has_pin() && prefs.has_archived() && prefs.mute());

    ChatSettings settings;
    // Only the slow mode is changed. The remaining settings keep their defaults, and the checks
    // below require them in the request too.
    settings.slowmodeSeconds = 30;
    run(s.admin().setChatSettings(QStringLiteral("c"), settings));
    const auto set
        = service.callsTo("/talvik.ChatService/SetChatSettings").back().requestAs<wire::SetChatSettingsRequest>();
    EXPECT_EQ(set.slowmode_seconds(), 30);
    EXPECT_TRUE(set.has_autodelete_days() && set.has_history_visible() && set.has_sign_messages()
        && set.has_calls_disabled() && set.has_members_hidden());

    // Both numbers need more than 32 bits, so a narrowing on the way would lose them. They also
    // differ, so swapped arguments would be noticed.
    run(s.admin().restrictMember(QStringLiteral("c"), QStringLiteral("u"), 1LL << 40, 1LL << 41));
    const auto restrict
        = service.callsTo("/talvik.ChatService/RestrictMember").back().requestAs<wire::RestrictMemberRequest>();
    EXPECT_EQ(restrict.perms(), 1LL << 40);
    EXPECT_EQ(restrict.until(), 1LL << 41);
    // A restriction says outright that it is not a lift, even though false is the default value.
    EXPECT_TRUE(restrict.has_lift() && !restrict.lift());

    // Members: no filter sends "all"; a member without admin rights maps to 0, "" and false.
    wire::ChatMembersResponse members;
    // The first member has no admin part at all, but does have permissions, so the test can see
    // that these do not leak into the admin rights.
    auto *plain = members.add_members();
    plain->set_id("u1");
    plain->set_perms(1LL << 50);
    auto *admin = members.add_members();
    // The first call to mutable_admin creates the nested message, which is what marks this member
    // as an admin. Bit 35 again lies beyond 32 bits.
    admin->mutable_admin()->set_rights(1LL << 35);
    admin->mutable_admin()->set_title("Модератор");
    admin->mutable_admin()->set_anon(true);
    // The reply has to be in place before the operation runs, since the service answers from it.
    service.script("/talvik.ChatService/GetChatMembers", Outcome::reply(members));
    const auto list = run(s.admin().getChatMembers(QStringLiteral("c"), QStringLiteral("q"))).value;
    // The text q is passed along with the chat, and the filter still has to be the word all, not
    // an empty string.
    EXPECT_EQ(
        service.callsTo("/talvik.ChatService/GetChatMembers").back().requestAs<wire::GetChatMembersRequest>().filter(),
        "all");
    // Checked with ASSERT because the lines below index into the list. The size is only read when
    // there is a list.
    ASSERT_TRUE(list && list->size() == 2);
    // The missing admin part turns into plain empty values, while bit 50 arrives untouched in
    // perms.
    EXPECT_EQ((*list)[0].adminRights, 0);
    EXPECT_TRUE((*list)[0].adminTitle.isEmpty());
    EXPECT_FALSE((*list)[0].adminAnon);
    EXPECT_EQ((*list)[0].perms, 1LL << 50);
    // The second member shows the opposite case: rights, title and the anonymous flag all come
    // from the nested message.
    EXPECT_EQ((*list)[1].adminRights, 1LL << 35);
    EXPECT_EQ((*list)[1].adminTitle, QStringLiteral("Модератор"));
    EXPECT_TRUE((*list)[1].adminAnon);

    wire::InviteLinkList links;
    auto *link = links.add_links();
    link->set_token("tok");
    // A time beyond 32 bits, which has to reach expiresAt in full.
    link->set_expires_at(1LL << 42);
    link->set_usage_limit(5);
    link->set_revoked(true);
    service.script("/talvik.ChatService/ListInviteLinks", Outcome::reply(links));
    const QList<model::InviteLink> mapped = *run(s.admin().listInviteLinks(QStringLiteral("c"))).value;
    // The revoked link stays in the list and carries its flag; it is not filtered out. The size is
    // asserted first because the first element is read next.
    ASSERT_EQ(mapped.size(), 1);
    EXPECT_EQ(mapped[0].token, QStringLiteral("tok"));
    EXPECT_EQ(mapped[0].expiresAt, 1LL << 42);
    EXPECT_TRUE(mapped[0].revoked);

    wire::CreateGroupResponse created;
    created.mutable_chat()->set_id("grp_1");
    // The preview starts with the control character U+0001 followed by TLKE1:, a form that is not
    // meant to be shown to the user.
    created.mutable_chat()->set_prev((QChar(0x0001) + QStringLiteral("TLKE1:x")).toStdString());
    service.script("/talvik.ChatService/CreateGroup", Outcome::reply(created));
    // The chat returned is built from the reply: its id is the grp_1 scripted above, which the
    // caller never passed in.
    const model::Chat group = *run(s.admin().createGroup(QStringLiteral("G"), {}, {}, QStringLiteral("channel"))).value;
    EXPECT_EQ(group.id, QStringLiteral("grp_1"));
    // The marked preview is replaced by a fixed Russian notice meaning "Old encrypted message", so
    // the raw text does not reach the chat list entry.
    EXPECT_EQ(group.prev, QStringLiteral("Старое зашифрованное сообщение"));
}
