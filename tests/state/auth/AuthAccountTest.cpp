// Account operations: each failure style, the own reports and notices, and their announcements.
#include "AuthFixture.h"

#include <QTest>

#include <functional>

using namespace authtest;

namespace {

// One operation's visible outcome: its answer, the error line, busy and the toasts it raised.
struct Seen
{
    QString answer;
    QString error;
    QStringList toasts;
    // Read once the operation has returned, so true here would mean that it left the controller
    // busy.
    bool busyAfter = false;
    // Tells only that the host's notify counter grew during the operation, not by how much.
    bool notified = false;
};

// Every test starts from a controller that is already signed in, because the account operations
// below need a session. Tests that compare failure styles go through run(); the others wait on the
// operation directly and read the host and the controller themselves.
class AccountTest : public AuthTest
{
protected:
    void SetUp() override
    {
        AuthTest::SetUp();
        controller = signedInController();
        // The sign-in's own loads of the report and notice lists have come in, so none lands after a
        // test's first load and takes its list back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->account()->listsRevision() >= 2; }, 5000));
    }

    // Clears the host's toasts and remembers its notify counter first, so that only what this
    // operation raised is counted. The operation has to wait for its own end, since the error and
    // the busy flag are read straight after it. The controller's error is not cleared here: a
    // caller that runs several operations on one controller must do that between them.
    Seen run(const std::function<QString()> &op)
    {
        host.toasts.clear();
        const int notifies = host.notifies;
        Seen seen;
        seen.answer = op();
        seen.error = controller->error();
        seen.toasts = host.toasts;
        seen.busyAfter = controller->busy();
        seen.notified = host.notifies > notifies;
        return seen;
    }

    std::unique_ptr<state::AuthController> controller;
};

// Gives an absent answer a visible text, so that it cannot compare equal to an answer that is
// present but empty.
QString opt(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("<none>");
}

// Each row scripts one failing method, runs the matching operation and compares everything the
// user could notice. The styles exclude each other: a failure shows as the screen error with a
// notify, as the returned text, as a toast, or not at all.
TEST_F(AccountTest, EachOperationFailsInItsStyle)
{
    auto &c = *controller;
    const QString none = QStringLiteral("<none>");
    struct Row
    {
        const char *method;
        int code;
        std::string message;
        std::function<QString()> op;
        QString answer;
        QString error; // screen-error style only
        QStringList toasts;
        bool notified;
    };
    // The operations return different types, so each lambda turns its result into a text that the
    // one table can compare.
    const auto profile
        = [&] { return wait(c.account()->updateProfile({})) ? QStringLiteral("user") : QStringLiteral("<none>"); };
    const auto enroll
        = [&] { return wait(c.account()->enrollTotp()) ? QStringLiteral("enrolment") : QStringLiteral("<none>"); };
    const auto confirm = [&] {
        return wait(c.account()->confirmTotp(QStringLiteral("1"))) ? QStringLiteral("true") : QStringLiteral("false");
    };
    const auto disable = [&] {
        return wait(c.account()->disableTotp(QStringLiteral("1"))) ? QStringLiteral("true") : QStringLiteral("false");
    };
    const auto password
        = [&] { return opt(wait(c.account()->changePassword(QStringLiteral("a"), QStringLiteral("b")))); };
    const auto remove = [&] { return opt(wait(c.account()->deleteAccount(QStringLiteral("a")))); };
    const auto check
        = [&] { return wait(c.account()->checkUsername(QStringLiteral("vera"))) ? QStringLiteral("check") : none; };
    const auto settings = [&] { return opt(wait(c.account()->getSettings())); };
    const auto blocked = [&] {
        const auto ids = wait(c.account()->listBlocked());
        return ids ? QString::number(ids->size()) : none;
    };
    const auto report = [&] {
        return wait(c.account()->fileReport(services::ReportFiling{})) ? QStringLiteral("true")
                                                                       : QStringLiteral("false");
    };
    const auto appeal = [&] {
        return wait(c.account()->appealStaffCase(QStringLiteral("case"), QStringLiteral(" text ")))
            ? QStringLiteral("true")
            : QStringLiteral("false");
    };
    // There is no result to look at, so the row expects an empty answer; a null QString compares
    // equal to "".
    const auto push = [&] {
        wait(c.account()->pushSettings(QStringLiteral("{}")));
        return QString();
    };
    const QString generic = QStringLiteral("Что-то пошло не так. Попробуйте ещё раз");
    const QString offline = QStringLiteral("Нет соединения с сервером");
    // The same code reads differently per operation: 7 is the generic text for UpdateProfile, a
    // wrong current password for ChangePassword and a wrong password for DeleteAccount. In the
    // toast rows the service's message is trimmed first: " Уже подано " shows as "Уже подано",
    // while two spaces become empty and give way to "Не получилось".
    const std::vector<Row> rows = {
        // Screen-error style.
        {"UpdateProfile", 14, "x", profile, none, offline, {}, true},
        {"UpdateProfile", 7, "x", profile, none, generic, {}, true},
        {"EnrollTotp", 13, "x", enroll, none, generic, {}, true},
        {"ConfirmTotp", 14, "x", confirm, "false", offline, {}, true},
        {"ConfirmTotp", 3, "x", confirm, "false", "Неверный код", {}, true},
        {"DisableTotp", 16, "x", disable, "false", "Неверный код", {}, true},
        // Answer style.
        {"ChangePassword", 3, "x", password, "Пароль слишком короткий", {}, {}, false},
        {"ChangePassword", 7, "x", password, "Неверный текущий пароль", {}, {}, false},
        {"ChangePassword", 14, "x", password, offline, {}, {}, false},
        {"ChangePassword", 13, "x", password, "Не удалось изменить пароль", {}, {}, false},
        {"DeleteAccount", 7, "x", remove, "Неверный пароль", {}, {}, false},
        {"DeleteAccount", 5, "x", remove, "Не удалось удалить аккаунт", {}, {}, false},
        {"CheckUsername", 14, "x", check, none, {}, {}, false},
        {"GetSettings", 13, "x", settings, none, {}, {}, false},
        {"ListBlocked", 14, "x", blocked, none, {}, {}, false},
        // Toast style.
        {"FileReport", 9, " Уже подано ", report, "false", {}, {"Уже подано"}, false},
        {"FileReport", 9, "  ", report, "false", {}, {"Не получилось"}, false},
        {"AppealStaffCase", 5, "Дело закрыто", appeal, "false", {}, {"Дело закрыто"}, false},
        // Silent.
        {"UpdateSettings", 14, "x", push, "", {}, {}, false},
    };
    // All rows share one controller, so whatever a row leaves behind would be seen by the next.
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.method) + " " + std::to_string(row.code));
        service.script(path(row.method), failure(row.code, row.message));
        const Seen seen = run(row.op);
        EXPECT_EQ(seen.answer, row.answer);
        EXPECT_EQ(seen.error, row.error);
        EXPECT_EQ(seen.toasts, row.toasts);
        EXPECT_FALSE(seen.busyAfter);
        EXPECT_EQ(seen.notified, row.notified);
        // Without this a screen-error row could hand its text to a following row that expects an
        // empty error.
        c.clearError();
    }
    // Codes 7 and 16 were among the answers, yet a refused account operation does not end the
    // session by itself.
    EXPECT_EQ(c.status(), Status::SignedIn);
}

// Both the revocation and the list load after it fail. The result is then an empty list, and only
// the revocation speaks: the failed load adds no second toast.
TEST_F(AccountTest, RevokeFailureToastsOnceAndFallsBackToTheList)
{
    service.script(path("RevokeSession"), failure(13, "x"));
    service.script(path("ListSessions"), failure(14, "x"));
    const Seen seen
        = run([&] { return QString::number(wait(controller->account()->revokeSession(QStringLiteral("s1"))).size()); });
    EXPECT_EQ(seen.answer, QStringLiteral("0"));
    EXPECT_EQ(seen.toasts, QStringList{QStringLiteral("Не удалось завершить сессию")});
    // One call in all, so the list is asked for once and is not tried again after its failure.
    EXPECT_EQ(service.callsTo(path("ListSessions")).size(), 1u);
}

TEST_F(AccountTest, SuccessfulAnswersKeepOrUpdateTheAccount)
{
    service.script(path("UpdateProfile"), Outcome::reply(wire::AuthResponse{}));
    const auto kept = wait(controller->account()->updateProfile({}));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->id, QStringLiteral("u1")); // no user in the answer: the old one stays

    // This answer carries no user either, so the flag checked below has to be set on the account
    // the controller already holds.
    service.script(path("ConfirmTotp"), Outcome::reply(wire::AuthResponse{}));
    EXPECT_TRUE(wait(controller->account()->confirmTotp(QStringLiteral("1"))));
    EXPECT_TRUE(controller->user()->totpEnabled);

    wire::SessionsResponse sessions;
    auto *s = sessions.add_sessions();
    s->set_id("s1");
    s->set_created_at(1'700'000'000);
    s->set_current(true);
    service.script(path("ListSessions"), Outcome::reply(sessions));
    const auto listed = wait(controller->account()->listSessions());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, QStringLiteral("s1"));
    EXPECT_TRUE(listed[0].current);

    service.script(path("FileReport"), Outcome::reply(wire::FileReportResponse{}));
    // run() is not used here, so toasts from earlier steps have to be dropped by hand.
    host.toasts.clear();
    EXPECT_TRUE(wait(controller->account()->fileReport({})));
    EXPECT_EQ(host.toasts, QStringList{QStringLiteral("Жалоба отправлена. Статус — в меню, «Мои жалобы»")});
}

// Builds a report list from rows of case id, status and reply, in that order; the order of the
// rows is kept in the answer.
wire::ListMyReportsResponse reports(std::initializer_list<std::tuple<const char *, const char *, const char *>> rows)
{
    wire::ListMyReportsResponse answer;
    for (const auto &[id, status, reply] : rows) {
        auto *r = answer.add_reports();
        r->set_case_id(id);
        r->set_status(status);
        r->set_reply(reply);
    }
    return answer;
}

// The first load gives the list to compare with, the second one announces the differences. Case
// "a" goes from open to clear and shows a text for the new status, "b" stays open but gains a
// reply, which is shown as it is. Case "c" is new and raises nothing, even though it has a reply.
TEST_F(AccountTest, ReportChangesAreAnnounced)
{
    service.script(path("ListMyReports"), Outcome::reply(reports({{"a", "open", ""}, {"b", "open", ""}})));
    wait(controller->account()->loadMyReports());
    ASSERT_EQ(controller->account()->myReports().size(), 2);
    // Leaves only the toasts of the second load to be compared.
    host.toasts.clear();
    service.script(path("ListMyReports"),
        Outcome::reply(reports({{"a", "clear", ""}, {"b", "open", "Спасибо"}, {"c", "open", "Новое"}})));
    wait(controller->account()->loadMyReports(true));
    EXPECT_EQ(host.toasts, (QStringList{QStringLiteral("Нарушения нет"), QStringLiteral("Спасибо")}));
}

// Notices differ from reports in that a new entry is announced too, by its rule: "b" shows "3.1".
// Case "a" shows the appeal reply it gained, and "c" has no rule to show, so it joins the list
// silently.
TEST_F(AccountTest, NoticeChangesAreAnnounced)
{
    wire::ListMyNoticesResponse first;
    auto *n = first.add_notices();
    n->set_case_id("a");
    n->set_rule("1.2");
    service.script(path("ListMyNotices"), Outcome::reply(first));
    wait(controller->account()->loadMyNotices());
    host.toasts.clear();
    // Starting from a copy keeps the id and rule of "a" unchanged, so the appeal reply is its only
    // difference.
    wire::ListMyNoticesResponse second = first;
    second.mutable_notices(0)->set_appeal_reply("Мера снята");
    auto *fresh = second.add_notices();
    fresh->set_case_id("b");
    fresh->set_rule("3.1");
    auto *quiet = second.add_notices();
    quiet->set_case_id("c");
    service.script(path("ListMyNotices"), Outcome::reply(second));
    wait(controller->account()->loadMyNotices(true));
    EXPECT_EQ(host.toasts, (QStringList{QStringLiteral("Мера снята"), QStringLiteral("3.1")}));
    EXPECT_EQ(controller->account()->myNotices().size(), 3);
}

TEST_F(AccountTest, RefreshMeOnlyForASignedInSession)
{
    // Counted beforehand, so that profile calls made while signing in do not matter.
    const size_t before = service.callsTo(path("Me")).size();
    wait(controller->logout());
    // With the session gone this has to finish without asking the service.
    wait(controller->refreshMe());
    EXPECT_EQ(service.callsTo(path("Me")).size(), before);
}

} // namespace
