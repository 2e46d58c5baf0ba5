// Reports, measures, appeals and staff access of the local service, called through the wire stubs.
#include "LocalServiceFixture.h"

#include "storage/DeviceInstall.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using localtest::ServiceProcess;
using localtest::Session;

namespace {

// Blocks the test until the coroutine has finished, while the Qt event loop goes on running, so
// wire calls can be written one after another and their results read at once.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// These are gRPC status codes as plain integers, to compare with code(): PERMISSION_DENIED,
// FAILED_PRECONDITION and INVALID_ARGUMENT. The tests also use 5, NOT_FOUND, and 0, OK.
constexpr int kDenied = 7;
constexpr int kPrecondition = 9;
constexpr int kInvalid = 3;
// One day in milliseconds, the unit of the measures' terms. It is 64 bits wide because 400 * kDay
// is 34,560,000,000, more than a 32-bit integer holds.
constexpr qint64 kDay = 86400000;

// Runs a fresh seeded service for each test with five people signed in at once: two ordinary users
// who write and report, an administrator, and two moderators with different masks. The usual path
// is a message from Anna, a report by Boris that opens a case, then measures on that case by its
// id. Cases, masks and bans live in the service, so the steps inside a test build on each other
// and their order counts.
class StaffService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storage::DeviceInstall::resetForTesting();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
        anna = signIn("anna@zelmor.local", "anna-local-1");
        boris = signIn("boris@zelmor.local", "boris-local-2");
        // The three staff accounts differ in rights: admin grants masks, full holds mask 1023, and
        // queue holds mask 1, which lets it list and claim cases but apply no measure.
        admin = signIn("admin@zelmor.local", "admin-local-4");
        full = signIn("dina@zelmor.local", "dina-local-5");
        queue = signIn("egor@zelmor.local", "egor-local-6");
    }

    // One signed-in person, reachable in two ways: session acts as the client does, for instance
    // to send a message, while raw calls the wire stubs directly with that session's token.
    struct Who
    {
        std::unique_ptr<Session> session;
        localtest::RawClients raw;
        // Needs a successful sign-in, since raw is filled only then.
        gen::AuthServiceClient &auth() const { return *raw.auth; }
    };

    Who signIn(const char *email, const char *password)
    {
        Who who;
        who.session = localtest::signIn(service, QString::fromUtf8(email), QString::fromUtf8(password));
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns one. ADD_FAILURE marks the test as failed and lets this function return.
        if (!who.session)
            ADD_FAILURE() << "no sign-in for " << email;
        else
            who.raw = localtest::rawClients(service, who.session->token);
        return who;
    }

    // Boris reports a message Anna sent him; the case id.
    std::string reportAnnasMessage(const char *text = "купи подписку по ссылке")
    {
        // Anna sends through her own session, which makes her the author and so the accused of the
        // case. If the send fails the case id stays empty, which the tests check before they go
        // on.
        const auto sent = anna.session->send(QStringLiteral("dm_u1_u2"), QString::fromUtf8(text));
        if (!sent)
            return {};
        wire::FileReportRequest r;
        r.set_kind("message");
        // Kept in the fixture so that a test can report the same message a second time.
        messageId = sent->id.value_or(QString()).toStdString();
        r.set_target_id(messageId);
        r.set_chat_id("dm_u1_u2");
        r.set_category("spam");
        const auto reply = await(boris.auth().fileReport(r));
        EXPECT_TRUE(reply.ok()) << reply.status.error_message();
        return reply.value.case_id();
    }

    // Only builds the request, so a test can put it in a table or send it as different people. The
    // term is in milliseconds: a warn goes with 0, a ban with 0 is permanent, and a restrict with
    // 0 is refused.
    static wire::ApplyStaffActionRequest measure(
        const std::string &caseId, const char *action, qint64 term, const char *rule = "п. 3: спам")
    {
        wire::ApplyStaffActionRequest r;
        r.set_case_id(caseId);
        r.set_action(action);
        r.set_duration_ms(term);
        r.set_rule(rule);
        return r;
    }

    // The service needs the folder's path, so dir comes first; it is also destroyed last, after
    // the sessions and the process that uses it.
    QTemporaryDir dir;
    ServiceProcess service{dir.path()};
    Who anna, boris, admin, full, queue;
    std::string messageId; // of the last report
};

// Follows one case from report to lifted ban. Each stage needs the state the one before it left:
// the claim must precede the refused second claim, the ban must precede the appeal, and the appeal
// must precede the reply.
TEST_F(StaffService, ReportClaimLimitAppealAndLift)
{
    const std::string caseId = reportAnnasMessage();
    ASSERT_FALSE(caseId.empty());
    // A second report of the same message joins the open case.
    {
        wire::FileReportRequest again;
        again.set_kind("message");
        again.set_target_id(messageId);
        again.set_chat_id("dm_u1_u2");
        // The category and the reporter both differ from the first report, yet the case is the
        // same, so reports are joined by their target.
        again.set_category("scam");
        const auto reply = await(anna.auth().fileReport(again)); // Anna may report her own chat too
        ASSERT_TRUE(reply.ok());
        EXPECT_EQ(reply.value.case_id(), caseId);
        EXPECT_TRUE(reply.value.merged());
    }

    const auto cases = await(queue.auth().listStaffCases(wire::ListStaffCasesRequest()));
    ASSERT_TRUE(cases.ok());
    ASSERT_EQ(cases.value.cases_size(), 1);
    // One case with two reports, Boris's and Anna's. The accused is the message's author, even
    // though she is one of the reporters here.
    EXPECT_EQ(cases.value.cases(0).count(), 2);
    EXPECT_EQ(cases.value.cases(0).accused_id(), anna.session->userId.toStdString());
    EXPECT_EQ(cases.value.cases(0).snapshot(), "купи подписку по ссылке");

    wire::ClaimStaffCaseRequest claim;
    claim.set_case_id(caseId);
    ASSERT_TRUE(await(queue.auth().claimStaffCase(claim)).ok());
    // Taken: another moderator's claim is refused; the holder may claim again.
    EXPECT_EQ(await(full.auth().claimStaffCase(claim)).code(), kPrecondition);
    EXPECT_TRUE(await(queue.auth().claimStaffCase(claim)).ok());
    // The holder's mask allows no measure; a senior acts on a case held by another.
    EXPECT_EQ(await(queue.auth().applyStaffAction(measure(caseId, "ban", kDay))).code(), kDenied);
    // Read before the call, because the service takes its own time later. The end of the ban is
    // then at least before + 86,400,000 ms, and an exact comparison would fail by the time the
    // call took.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const auto applied = await(full.auth().applyStaffAction(measure(caseId, "ban", kDay)));
    ASSERT_TRUE(applied.ok()) << applied.status.error_message();
    EXPECT_GE(applied.value.staff_case().action_until(), before + kDay);
    // Decided: no second measure.
    EXPECT_EQ(await(full.auth().applyStaffAction(measure(caseId, "warn", 0))).code(), kPrecondition);

    // Anna's account is limited, her session stays, and she has the notice with the rule.
    const auto me = await(anna.auth().me(wire::MeRequest()));
    // Her old token still answers while the ban has a term. A permanent ban ends the session, as a
    // later test shows.
    ASSERT_TRUE(me.ok());
    EXPECT_GE(me.value.user().ban_until(), before + kDay);
    const auto notices = await(anna.auth().listMyNotices(wire::ListMyNoticesRequest()));
    ASSERT_EQ(notices.value.notices_size(), 1);
    EXPECT_EQ(notices.value.notices(0).rule(), "п. 3: спам");
    EXPECT_EQ(notices.value.notices(0).action(), "ban");
    // Boris sees that measures were taken.
    const auto reports = await(boris.auth().listMyReports(wire::ListMyReportsRequest()));
    ASSERT_EQ(reports.value.reports_size(), 1);
    // The reporter is told that something was done, not which measure it was; the accused's notice
    // names the ban.
    EXPECT_EQ(reports.value.reports(0).status(), "action");

    // Only Anna appeals, once.
    wire::AppealStaffCaseRequest appeal;
    appeal.set_case_id(caseId);
    appeal.set_text("Это была шутка");
    // Boris gets NOT_FOUND and not a denial, although he reported this very case.
    EXPECT_EQ(await(boris.auth().appealStaffCase(appeal)).code(), 5);
    ASSERT_TRUE(await(anna.auth().appealStaffCase(appeal)).ok());
    EXPECT_EQ(await(anna.auth().appealStaffCase(appeal)).code(), kPrecondition);

    // The queue-only moderator neither sees appeals nor may answer one, forged or not.
    EXPECT_EQ(await(queue.auth().listStaffAppeals(wire::ListStaffAppealsRequest())).code(), kDenied);
    // The same request is sent twice, first by queue and then by full. Only the caller differs, so
    // the refusal must come from the caller's mask and not from the content.
    wire::ReplyStaffAppealRequest lift;
    lift.set_case_id(caseId);
    lift.set_reply("Снимаем");
    lift.set_lift(true);
    EXPECT_EQ(await(queue.auth().replyStaffAppeal(lift)).code(), kDenied);
    const auto appeals = await(full.auth().listStaffAppeals(wire::ListStaffAppealsRequest()));
    ASSERT_EQ(appeals.value.cases_size(), 1);
    EXPECT_EQ(appeals.value.cases(0).appeal(), "Это была шутка");
    ASSERT_TRUE(await(full.auth().replyStaffAppeal(lift)).ok());
    // Zero means that no ban is in force, so the lift clears the term and does not merely shorten
    // it.
    EXPECT_EQ(await(anna.auth().me(wire::MeRequest())).value.user().ban_until(), 0);
    EXPECT_EQ(
        await(anna.auth().listMyNotices(wire::ListMyNoticesRequest())).value.notices(0).appeal_reply(), "Снимаем");

    // The journal, newest first: lift, ban, claims.
    const auto acts = await(full.auth().listStaffActions(wire::ListStaffActionsRequest()));
    ASSERT_TRUE(acts.ok());
    // A lower bound, since the claims below the two newest entries are not counted exactly. The
    // lift came last and is therefore at index 0, with the ban at index 1.
    ASSERT_GE(acts.value.actions_size(), 3);
    EXPECT_EQ(acts.value.actions(0).action(), "lift");
    EXPECT_EQ(acts.value.actions(1).action(), "ban");
    // The journal names the moderator who applied the ban, not the one who held the claim.
    EXPECT_EQ(acts.value.actions(1).actor_name(), "Дина Модератор");
}

// Sends one table of calls as two people without the right, a moderator with mask 1 and a user
// with no mask, then checks with mask 1023 that some of the same requests do work.
TEST_F(StaffService, RefusesWhatTheMaskDoesNotAllow)
{
    const std::string caseId = reportAnnasMessage();
    ASSERT_FALSE(caseId.empty());
    wire::StaffContextRequest context;
    context.set_case_id(caseId);
    wire::StaffDossierRequest dossier;
    dossier.set_user_id("u1");
    wire::SetStaffVerifiedRequest verified;
    verified.set_user_id("u1");
    verified.set_verified(true);
    wire::SetStaffMaskRequest mask;
    mask.set_user_id("u2");
    mask.set_mask(1023);
    // The call takes the client as its argument, so one entry can run as any signed-in person. It
    // returns the bare status code.
    struct Call
    {
        const char *name;
        std::function<int(gen::AuthServiceClient &)> call;
    };
    // The case and the users named here exist, so a denial comes from the check of rights and not
    // from a failed lookup. The lambdas hold the requests by reference, and those must outlive the
    // table.
    const std::vector<Call> calls{
        {"context", [&](auto &a) { return await(a.staffCaseContext(context)).code(); }},
        {"dossier", [&](auto &a) { return await(a.staffUserDossier(dossier)).code(); }},
        {"verification mark", [&](auto &a) { return await(a.setStaffVerified(verified)).code(); }},
        {"journal", [&](auto &a) { return await(a.listStaffActions(wire::ListStaffActionsRequest())).code(); }},
        {"appeals", [&](auto &a) { return await(a.listStaffAppeals(wire::ListStaffAppealsRequest())).code(); }},
        {"grant a mask", [&](auto &a) { return await(a.setStaffMask(mask)).code(); }},
        {"users", [&](auto &a) { return await(a.listUsers(wire::ListUsersRequest())).code(); }},
        {"grant log", [&](auto &a) { return await(a.listStaffGrants(wire::ListStaffGrantsRequest())).code(); }},
        {"hide", [&](auto &a) { return await(a.applyStaffAction(measure(caseId, "hide", 0))).code(); }},
    };
    for (const Call &c : calls) {
        EXPECT_EQ(c.call(queue.auth()), kDenied) << "mask 1: " << c.name;
        EXPECT_EQ(c.call(boris.auth()), kDenied) << "no staff: " << c.name;
    }
    // Listing cases is checked apart from the table because mask 1 does allow it; only the user
    // without a mask is refused.
    EXPECT_EQ(await(boris.auth().listStaffCases(wire::ListStaffCasesRequest())).code(), kDenied);
    // Mask 1023 reads context and dossier, but granting masks is the administrators' alone.
    const auto lines = await(full.auth().staffCaseContext(context));
    ASSERT_TRUE(lines.ok());
    ASSERT_FALSE(lines.value.lines().empty());
    // The reported message was the newest in the chat when the context was read, so the line
    // marked as the target is the last one.
    EXPECT_TRUE(lines.value.lines(lines.value.lines_size() - 1).target());
    const auto person = await(full.auth().staffUserDossier(dossier));
    ASSERT_TRUE(person.ok());
    ASSERT_GE(person.value.sessions_size(), 1);
    // The test's clients reach the service over the loopback interface, and the dossier shows the
    // address each session came from.
    EXPECT_EQ(person.value.sessions(0).ip(), "127.0.0.1");
    EXPECT_EQ(await(full.auth().setStaffMask(mask)).code(), kDenied);
}

// Checks what a measure must carry and who may apply it to an unclaimed case. All requests go to
// one case, which has to stay undecided until the last of them.
TEST_F(StaffService, MeasuresCheckRuleTermAndClaim)
{
    const std::string caseId = reportAnnasMessage();
    ASSERT_FALSE(caseId.empty());
    struct Case
    {
        const char *name;
        wire::ApplyStaffActionRequest request;
        int code;
    };
    // The order of the rows matters. The first four are refused and leave the case open, so the
    // fifth can still succeed; placed earlier, it would decide the case, and a decided case takes
    // no second measure. The third row asks for 400 days, 35 more than a year of 365.
    const std::vector<Case> cases{
        {"warn with a blank rule", measure(caseId, "warn", 0, "  "), kInvalid},
        {"restrict without a term", measure(caseId, "restrict", 0), kInvalid},
        {"ban for longer than a year", measure(caseId, "ban", 400 * kDay), kInvalid},
        {"unknown action", measure(caseId, "erase", 0), kInvalid},
        {"chat measure on a message case in a direct chat is allowed", measure(caseId, "unlist", 0), 0},
    };
    // A non-senior works only a case it holds.
    {
        wire::SetStaffMaskRequest r;
        r.set_user_id("staff_queue");
        // 1 | 8 is 9: the account keeps the bit it had and gains another, so its measure below is
        // no longer denied for lack of rights.
        r.set_mask(1 | 8);
        const auto reply = await(admin.auth().setStaffMask(r));
        ASSERT_TRUE(reply.ok());
        EXPECT_EQ(reply.value.user().staff_mask(), 9);
    }
    // The queue moderator did not sign in again, so the new mask applies to the open session. The
    // code is now FAILED_PRECONDITION, because the account has not claimed the case; with mask 1
    // it would be PERMISSION_DENIED.
    EXPECT_EQ(await(queue.auth().applyStaffAction(measure(caseId, "warn", 0))).code(), kPrecondition);
    // full never claims the case either, but mask 1023 makes it a senior, who may act without
    // holding it.
    for (const Case &c : cases)
        EXPECT_EQ(await(full.auth().applyStaffAction(c.request)).code(), c.code) << c.name;
}

TEST_F(StaffService, RestrictSetsWriteUntilAndPermanentBanEndsSessions)
{
    const std::string first = reportAnnasMessage("первое");
    // The term is one hour, long enough to be still running when Anna tries to write on the next
    // line.
    ASSERT_TRUE(await(full.auth().applyStaffAction(measure(first, "restrict", 3600000))).ok());
    EXPECT_FALSE(anna.session->send(QStringLiteral("dm_u1_u2"), QStringLiteral("можно?")).has_value());

    // A new case is needed because the first is already decided. This one is about the user and
    // not a message, so it does not join the other.
    wire::FileReportRequest r;
    r.set_kind("user");
    r.set_target_id("u1");
    r.set_category("abuse");
    const auto second = await(boris.auth().fileReport(r));
    ASSERT_TRUE(second.ok());
    // With a term of 0 the ban is permanent, which also ends the sessions already open.
    ASSERT_TRUE(await(full.auth().applyStaffAction(measure(second.value.case_id(), "ban", 0))).ok());
    const auto refused = await(anna.auth().me(wire::MeRequest()));
    EXPECT_EQ(refused.code(), kDenied);
    // The code is the same as for any missing right, so the text of the error is what tells a
    // permanent ban apart.
    EXPECT_NE(refused.status.error_message().find("PERMANENTLY_BANNED"), std::string::npos);
    EXPECT_EQ(localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1")), nullptr);
}

TEST_F(StaffService, AdministratorGrantsMasksAndTheLogKeepsChanges)
{
    wire::SetStaffMaskRequest r;
    r.set_user_id("u2");
    // 15 is 1 + 2 + 4 + 8, the four lowest bits.
    r.set_mask(15);
    ASSERT_TRUE(await(admin.auth().setStaffMask(r)).ok());
    ASSERT_TRUE(await(admin.auth().setStaffMask(r)).ok()); // unchanged: nothing logged
    // 2048 is bit 11 alone, above everything in 1023, and is refused even from an administrator.
    r.set_mask(2048);
    EXPECT_EQ(await(admin.auth().setStaffMask(r)).code(), kInvalid);
    const auto grants = await(admin.auth().listStaffGrants(wire::ListStaffGrantsRequest()));
    // Three calls give one entry: the first changed 0 to 15, the second changed nothing and the
    // third was refused.
    ASSERT_EQ(grants.value.grants_size(), 1);
    EXPECT_EQ(grants.value.grants(0).before_mask(), 0);
    EXPECT_EQ(grants.value.grants(0).after_mask(), 15);
    EXPECT_EQ(grants.value.grants(0).target_name(), "Борис Ковалёв");
    // Boris's session is older than the grant, so the mask is looked up at each call and needs no
    // new sign-in.
    EXPECT_EQ(await(boris.auth().me(wire::MeRequest())).value.user().staff_mask(), 15);
    EXPECT_TRUE(await(admin.auth().me(wire::MeRequest())).value.user().is_admin());
    // Boris now works the queue.
    EXPECT_TRUE(await(boris.auth().listStaffCases(wire::ListStaffCasesRequest())).ok());
}

TEST_F(StaffService, ReportsOfHiddenTargetsAreNotFound)
{
    // One request is changed from step to step, so the category set here stays for all three
    // reports.
    wire::FileReportRequest r;
    r.set_kind("chat");
    r.set_target_id("dm_u1_u3"); // Boris is no member
    r.set_category("spam");
    EXPECT_EQ(await(boris.auth().fileReport(r)).code(), 5);
    r.set_kind("user");
    r.set_target_id("nobody");
    // An unknown user gets the same code as the chat Boris is not in, so the answer does not
    // reveal whether a target exists.
    EXPECT_EQ(await(boris.auth().fileReport(r)).code(), 5);
    r.set_kind("message");
    r.set_target_id("m1");
    r.set_chat_id("");
    EXPECT_EQ(await(boris.auth().fileReport(r)).code(), kInvalid);
}

} // namespace

// The start-up print says who the staff administrator is and which mask each staff account holds, as the
// state has them now: Boris's grant shows after a restart.
TEST_F(StaffService, TheStartPrintNamesTheAdministratorAndEachMask)
{
    wire::SetStaffMaskRequest r;
    r.set_user_id("u2");
    r.set_mask(15);
    ASSERT_TRUE(await(admin.auth().setStaffMask(r)).ok());
    service.stop();
    // Taken after the stop, since lines() still holds the output of the first run. Only what the
    // second start prints is searched, and the first print shows Boris without a mask.
    const qsizetype from = service.lines().size();
    ASSERT_TRUE(service.start());
    const QStringList printed = service.lines().mid(from);
    // The two spaces on either side make the whole address match, not a part of a longer one. A
    // null string means that the account was not printed.
    auto lineOf = [&](const QString &email) {
        for (const QString &line : printed)
            if (line.startsWith(QStringLiteral("  ") + email + QStringLiteral("  ")))
                return line;
        return QString();
    };
    const struct
    {
        const char *email;
        const char *staff; // the line's end; empty: no staff part at all
    } cases[] = {
        {"admin@zelmor.local", "  staff administrator"},
        {"dina@zelmor.local", "  staff mask 1023"},
        {"egor@zelmor.local", "  staff mask 1"},
        {"boris@zelmor.local", "  staff mask 15"},
        {"anna@zelmor.local", ""},
    };
    for (const auto &c : cases) {
        const QString line = lineOf(QString::fromUtf8(c.email));
        ASSERT_FALSE(line.isEmpty()) << c.email << " is not listed:\n" << printed.join(u'\n').toStdString();
        // The staff part must end the line: "staff mask 1" is also the beginning of "staff mask
        // 15" and "staff mask 1023", so a plain search for it would accept the wrong mask.
        if (*c.staff)
            EXPECT_TRUE(line.endsWith(QString::fromUtf8(c.staff))) << line.toStdString();
        else
            EXPECT_FALSE(line.contains(QStringLiteral("staff"))) << line.toStdString();
    }
}
