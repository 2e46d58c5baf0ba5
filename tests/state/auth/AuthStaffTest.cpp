// Staff desk data: the queue and its claim re-check, case actions and staff access.
#include "AuthFixture.h"

using namespace authtest;

namespace {

// Tests share a controller that is already signed in. They compare caseLoads() with a value taken
// earlier in the same test, so they do not depend on how many loads signing in has made.
class StaffTest : public AuthTest
{
protected:
    void SetUp() override
    {
        AuthTest::SetUp();
        controller = signedInController();
    }
    // Counts the ListStaffCases requests the service has received so far; a reload shows as a
    // difference of one.
    int caseLoads() const { return int(service.callsTo(path("ListStaffCases")).size()); }
    std::unique_ptr<state::AuthController> controller;
};

// The second case carries only an id, so the load also has to cope with a message whose subject
// was never set.
wire::ListStaffCasesResponse twoCases()
{
    wire::ListStaffCasesResponse answer;
    auto *first = answer.add_cases();
    first->set_id("c1");
    first->mutable_subject()->set_name("Нарушитель");
    first->add_reporters()->set_username("reporter");
    answer.add_cases()->set_id("c2"); // no subject
    return answer;
}

// One re-check at most is pending, 400 ms after the earliest claim end reported. The steps share
// one controller and the clock stands still between them, so each expected delay depends on the
// steps before it.
TEST_F(StaffTest, ClaimReCheckWaitsForTheEarliestClaimEnd)
{
    struct Step
    {
        qint64 untilFromNow;
        qint64 armedIn; // -1: no re-check pending
    };
    // Traced: an end in 10'000 arms 10'400; an end in 20'000 would mean 20'400, so 10'400 stays;
    // an end in 5'000 is earlier and moves it to 5'400.
    const Step steps[] = {
        {-1, -1}, // already over: only a quiet reload
        {10'000, 10'400}, {20'000, 10'000 + 400}, // later: the earlier one stays
        {5'000, 5'400}, // earlier: replaces it
        {5'000, 5'400}, // equal: stays
    };
    int loads = caseLoads();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.untilFromNow);
        // Each queue event reloads the list at once, whether or not it changes the timer, which is
        // why loads grows on every step.
        controller->staff()->onStaffQueue(clock.nowMs() + step.untilFromNow);
        ++loads;
        ASSERT_TRUE(service.waitForCalls(path("ListStaffCases"), loads));
        EXPECT_EQ(clock.nextDueIn(), step.armedIn);
    }
    // 5'399 and then 1 make exactly the armed 5'400: one millisecond early nothing is sent, and
    // the last one sends a single reload.
    clock.advance(5'399);
    EXPECT_EQ(caseLoads(), loads);
    clock.advance(1);
    ASSERT_TRUE(service.waitForCalls(path("ListStaffCases"), loads + 1));
    // Zero means nothing is armed. Since an earlier time wins over a later one, a time left behind
    // here could keep the next claim end from being armed.
    EXPECT_EQ(controller->staff()->staffRecheckAt(), 0);
    EXPECT_EQ(clock.pending(), 0);
    // After it fired any future end arms a new one.
    controller->staff()->onStaffQueue(clock.nowMs() + 30'000);
    EXPECT_EQ(clock.nextDueIn(), 30'400);
    // Sign-out drops the pending re-check.
    wait(controller->logout());
    EXPECT_EQ(clock.pending(), 0);
    EXPECT_EQ(controller->staff()->staffRecheckAt(), 0);
}

TEST_F(StaffTest, FailedLoadKeepsTheQueue)
{
    service.script(path("ListStaffCases"), Outcome::reply(twoCases()));
    wait(controller->staff()->loadStaffCases());
    // The lines below index into the list, so a wrong size has to stop the test here.
    ASSERT_EQ(controller->staff()->staffCases().size(), 2);
    EXPECT_EQ(controller->staff()->staffCases()[0].subject.name, QStringLiteral("Нарушитель"));
    EXPECT_EQ(controller->staff()->staffCases()[0].reporters.at(0).username, QStringLiteral("reporter"));
    EXPECT_TRUE(controller->staff()->staffCases()[1].subject.id.isEmpty());
    EXPECT_EQ(service.callsTo(path("ListStaffCases")).back().requestAs<wire::ListStaffCasesRequest>().limit(), 80);

    // The server's text is trimmed before it is shown. A lone space trims to nothing and gives the
    // general text, while " Нет доступа " loses only its outer spaces.
    for (auto [message, text] : {std::pair{std::string(" "), QStringLiteral("Не получилось")},
             std::pair{std::string(" Нет доступа "), QStringLiteral("Нет доступа")}}) {
        service.script(path("ListStaffCases"), failure(7, message));
        wait(controller->staff()->loadStaffCases());
        EXPECT_EQ(controller->staff()->staffCasesError(), text);
        // The two cases from the first reply survive both failures; only the error text changes.
        EXPECT_EQ(controller->staff()->staffCases().size(), 2);
        EXPECT_FALSE(controller->staff()->staffCasesLoading());
    }
    // Sign-out empties the desk.
    wait(controller->logout());
    EXPECT_TRUE(controller->staff()->staffCases().isEmpty());
    EXPECT_TRUE(controller->staff()->staffCasesError().isEmpty());
}

TEST_F(StaffTest, StaffMaskRefusalsAndSuccess)
{
    struct Row
    {
        int code;
        QStringList toasts;
        QString error;
    };
    // Only code 9 raises a toast, and it sets the general error as well. Codes 7 and 16 share one
    // text.
    const Row rows[] = {
        {9, {QStringLiteral("Владельцу доступ не выдаётся")},
            QStringLiteral("Что-то пошло не так. Попробуйте ещё раз")},
        {7, {}, QStringLiteral("Недостаточно прав")},
        {16, {}, QStringLiteral("Недостаточно прав")},
        {14, {}, QStringLiteral("Нет соединения с сервером")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        host.toasts.clear();
        // The message "x" appears in none of the expected texts, so these come from the code and
        // not from the server's wording.
        service.script(path("SetStaffMask"), failure(row.code, "x"));
        EXPECT_FALSE(wait(controller->staff()->setStaffMask(QStringLiteral("u2"), 3)));
        EXPECT_EQ(host.toasts, row.toasts);
        EXPECT_EQ(controller->staff()->staffAdminError(), row.error);
    }

    wire::UsersResponse users;
    users.add_users()->set_id("u2");
    users.add_users()->set_id("u3");
    service.script(path("ListUsers"), Outcome::reply(users));
    wait(controller->staff()->loadUsers());
    // A load that succeeds clears the error left by the last refused row.
    EXPECT_TRUE(controller->staff()->staffAdminError().isEmpty());
    ASSERT_EQ(controller->staff()->staffUsers().size(), 2);

    wire::SetStaffMaskResponse stored;
    stored.mutable_user()->set_id("u2");
    stored.mutable_user()->set_staff_mask(0);
    // The new name differs from the loaded one, which shows that the row is taken from the reply
    // and not just given the requested mask.
    stored.mutable_user()->set_name("Изменённый");
    service.script(path("SetStaffMask"), Outcome::reply(stored));
    host.toasts.clear();
    const int grantLoads = int(service.callsTo(path("ListStaffGrants")).size());
    // Mask 0 takes access away, hence this toast. Success also reloads the grants once and
    // replaces u2 in place, leaving u3 second.
    EXPECT_TRUE(wait(controller->staff()->setStaffMask(QStringLiteral("u2"), 0)));
    EXPECT_EQ(host.toasts, QStringList{QStringLiteral("Доступ снят")});
    EXPECT_EQ(service.callsTo(path("ListStaffGrants")).size(), size_t(grantLoads + 1));
    EXPECT_EQ(controller->staff()->staffUsers()[0].name, QStringLiteral("Изменённый"));
    EXPECT_EQ(controller->staff()->staffUsers()[1].id, QStringLiteral("u3"));
}

TEST_F(StaffTest, CaseActionsToastAndReload)
{
    host.toasts.clear();
    const int loads = caseLoads();
    EXPECT_TRUE(wait(controller->staff()->closeStaffCase(QStringLiteral("c1"), QStringLiteral("  готово "))));
    EXPECT_EQ(host.toasts, QStringList{QStringLiteral("Дело закрыто")});
    // There is no waitForCalls here: by the time closeStaffCase finishes, the reload must already
    // have been requested.
    EXPECT_EQ(caseLoads(), loads + 1);
    EXPECT_EQ(service.callsTo(path("CloseStaffCase")).at(0).requestAs<wire::CloseStaffCaseRequest>().reply(), "готово");

    service.script(path("ApplyStaffAction"), failure(9, "  Дело уже закрыто "));
    host.toasts.clear();
    // applyStaffAction returns the failure text itself, the same trimmed text that goes to the
    // toast.
    EXPECT_EQ(wait(controller->staff()->applyStaffAction(QStringLiteral("c1"), QStringLiteral("ban"), 0, QString())),
        QStringLiteral("Дело уже закрыто"));
    EXPECT_EQ(host.toasts, QStringList{QStringLiteral("Дело уже закрыто")});
    // An empty message falls back to the general text, as a blank one does for the queue.
    service.script(path("ApplyStaffAction"), failure(9, ""));
    EXPECT_EQ(wait(controller->staff()->applyStaffAction(QStringLiteral("c1"), QStringLiteral("ban"), 0, QString())),
        QStringLiteral("Не получилось"));
}

} // namespace
