// The account client: requests as sent, answers mapped to records, failures as results.
#include "services/account/AccountClient.h"
#include "gen/Wire.h"
#include "services/AuthInterceptor.h"
#include "support/TestService.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

using services::AccountClient;
using testsupport::Outcome;
using testsupport::TestService;

namespace {

// Runs the account client against a scripted service over a real channel and looks at both ends of
// each call. A test first scripts the answer for a method path, then starts the call and waits for
// its result, and last reads the recorded request from callsTo. The fixture is built anew for each
// test, so the first recorded call is at index 0. The path made here, "/package.Service/Method",
// is the key for both scripting and looking up; a misspelt method name would match no call.
std::string path(const char *method)
{
    return std::string("/talvik.AuthService/") + method;
}

class AccountClientTest : public ::testing::Test
{
protected:
    TestService service;
    QString token = QStringLiteral("tok");
    // Shared with the client, so a test can set a hook on the very object the client reports to.
    std::shared_ptr<services::PermanentBan> ban = std::make_shared<services::PermanentBan>();
    // Declared last because its initialiser uses the three members above, and members are built in
    // order of declaration. They are destroyed in reverse, so the client goes before the service
    // and the token its lambda reads.
    AccountClient client{[this] { return token; }, service.makeChannel(), ban};
};

TEST_F(AccountClientTest, ProfileAnswerBecomesTheAccount)
{
    wire::AuthResponse answer;
    auto *user = answer.mutable_user();
    user->set_id("u1");
    user->set_staff_mask(512);
    // Too large for 32 bits, as the claim time and the restriction length further down are.
    user->set_write_until(4'102'444'800'000);
    user->add_usernames("vera");
    user->add_usernames("вера");
    service.script(path("Me"), Outcome::reply(answer));
    const auto me = wait(client.me());
    ASSERT_TRUE(me.ok());
    EXPECT_EQ(me.value->id, QStringLiteral("u1"));
    EXPECT_EQ(me.value->avatar, QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)")); // empty on the wire
    EXPECT_EQ(me.value->staffMask, 512);
    EXPECT_EQ(me.value->writeUntil, 4'102'444'800'000);
    EXPECT_EQ(me.value->usernames, (QStringList{QStringLiteral("vera"), QStringLiteral("вера")}));
    // The token comes from the fixture's lambda and is sent with the "Bearer " prefix.
    EXPECT_EQ(service.callsTo(path("Me")).at(0).header("authorization"), "Bearer tok");
}

TEST_F(AccountClientTest, SignInAnswersKeepWhetherAnAccountCame)
{
    wire::AuthResponse challenge;
    challenge.set_email_verification_required(true);
    challenge.set_pending_token("id|code");
    service.script(path("Register"), Outcome::reply(challenge));
    const auto registered = wait(client.registerAccount(
        QStringLiteral("Вера"), QStringLiteral("v@example.com"), QStringLiteral("pw"), QStringLiteral("vera")));
    ASSERT_TRUE(registered.ok());
    EXPECT_TRUE(registered.value->emailVerificationRequired);
    // A successful answer may come without an account. Callers have to look at user even when ok()
    // is true.
    EXPECT_FALSE(registered.value->user);
    const auto request = service.callsTo(path("Register")).at(0).requestAs<wire::RegisterRequest>();
    // registerAccount takes no such argument; the client sets the flag itself.
    EXPECT_TRUE(request.accepted_terms());
    EXPECT_EQ(request.name(), "Вера");

    wire::PollQrLoginResponse confirmed;
    confirmed.set_status("CONFIRMED");
    confirmed.mutable_auth()->set_token("t");
    confirmed.mutable_auth()->mutable_user()->set_id("u9");
    service.script(path("PollQrLogin"), Outcome::reply(confirmed));
    const auto poll = wait(client.pollQrLogin(QStringLiteral("qr")));
    // Tested from the outside in, because the next line dereferences all three levels.
    ASSERT_TRUE(poll.ok() && poll.value->auth && poll.value->auth->user);
    EXPECT_EQ(poll.value->auth->user->id, QStringLiteral("u9"));

    // An answer with no fields set stands for a sign-in not yet confirmed: auth has to be absent,
    // not an empty record.
    service.script(path("PollQrLogin"), Outcome::reply(wire::PollQrLoginResponse{}));
    const auto pending = wait(client.pollQrLogin(QStringLiteral("qr")));
    EXPECT_FALSE(pending.value->auth);
}

TEST_F(AccountClientTest, CaptchaOptionsTravelWithTheSessionMetadata)
{
    // No answer is scripted and the result is dropped, since only the headers sent matter here.
    wait(client.login(QStringLiteral("v@example.com"), QStringLiteral("pw"), QStringLiteral("captcha")));
    const auto call = service.callsTo(path("Login")).at(0);
    EXPECT_EQ(call.header("x-recaptcha-token"), "captcha");
    // Both headers must be on the same call: the captcha is added to the usual metadata and
    // doesn't replace it.
    EXPECT_EQ(call.header("x-talvik-platform"), "Windows");
}

TEST_F(AccountClientTest, StaffRecordsAndRequests)
{
    wire::ListStaffCasesResponse cases;
    auto *item = cases.add_cases();
    item->set_id("c1");
    item->set_claimed_until(1'800'000'000'000);
    item->mutable_holder()->set_name("Модератор");
    service.script(path("ListStaffCases"), Outcome::reply(cases));
    const auto listed = wait(client.listStaffCases(80));
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value->size(), 1);
    EXPECT_EQ(listed.value->at(0).claimedUntil, 1'800'000'000'000);
    EXPECT_EQ(listed.value->at(0).holder.name, QStringLiteral("Модератор"));
    // The subject was never sent. It is a plain record with empty fields, not an optional, unlike
    // user and auth above.
    EXPECT_TRUE(listed.value->at(0).subject.name.isEmpty());
    EXPECT_EQ(service.callsTo(path("ListStaffCases")).at(0).requestAs<wire::ListStaffCasesRequest>().limit(), 80);

    wait(client.applyStaffAction(
        QStringLiteral("c1"), QStringLiteral("restrict"), 7'776'000'000, QStringLiteral("2.1")));
    const auto action = service.callsTo(path("ApplyStaffAction")).at(0).requestAs<wire::ApplyStaffActionRequest>();
    EXPECT_EQ(action.duration_ms(), 7'776'000'000);
    EXPECT_EQ(action.action(), "restrict");

    wire::StaffDossierResponse dossier;
    dossier.set_name("Пётр");
    auto *session = dossier.add_sessions();
    session->set_device("Windows");
    session->set_ip("10.0.0.1");
    dossier.add_linked()->set_username("petr2");
    service.script(path("StaffUserDossier"), Outcome::reply(dossier));
    const auto file = wait(client.staffUserDossier(QStringLiteral("u2")));
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.value->sessions.at(0).ip, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(file.value->linked.at(0).username, QStringLiteral("petr2"));
}

TEST_F(AccountClientTest, FailuresCarryCodeMessageAndTheBan)
{
    int hooks = 0;
    // The hook writes to a local of this test through a reference, which is why it is taken off
    // again at the end.
    ban->setOnBanned([&] { ++hooks; });
    struct Row
    {
        grpc::StatusCode code;
        std::string message;
        services::Status status;
        bool banned;
    };
    const Row rows[] = {
        {grpc::StatusCode::UNAVAILABLE, "down", services::Status::Offline, false},
        {grpc::StatusCode::PERMISSION_DENIED, "x PERMANENTLY_BANNED y", services::Status::PermissionDenied, true},
        {grpc::StatusCode::PERMISSION_DENIED, "permanently_banned", services::Status::PermissionDenied, false},
        {grpc::StatusCode::ALREADY_EXISTS, "taken", services::Status::Refused, false},
    };
    // Status is the client's own grouping, while code and message pass through unchanged. A ban is
    // recognised by the upper-case marker anywhere in the message: "x PERMANENTLY_BANNED y"
    // counts, the lower-case form doesn't.
    for (const Row &row : rows) {
        service.script(path("ChangePassword"), Outcome::error(row.code, row.message));
        const auto result = wait(client.changePassword(QStringLiteral("a"), QStringLiteral("b")));
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.code, int(row.code));
        EXPECT_EQ(result.message, QString::fromStdString(row.message));
        EXPECT_EQ(result.banned, row.banned);
    }
    // One row of the four is a ban, so the hook must have run once.
    EXPECT_EQ(hooks, 1);
    // ban is a fixture member and outlives `hooks`; a hook left in place would refer to a variable
    // that is gone.
    ban->setOnBanned({});
}

} // namespace
