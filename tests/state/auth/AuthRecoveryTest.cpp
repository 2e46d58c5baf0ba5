// Password reset and QR login against the test service, with the manual clock driving the polls.
#include "AuthFixture.h"

using namespace authtest;

namespace {

// The auth part stays unset unless given, which lets a test send CONFIRMED without a session to
// sign in with.
wire::PollQrLoginResponse qrAnswer(const std::string &status, std::optional<wire::AuthResponse> auth = std::nullopt)
{
    wire::PollQrLoginResponse answer;
    answer.set_status(status);
    if (auth)
        *answer.mutable_auth() = *auth;
    return answer;
}

// The tests move the manual clock to make polls due, while the calls themselves run in real time.
// Each step therefore has to wait for the service before it looks at the controller.
class QrTest : public AuthTest
{
protected:
    // Leaves a login running with its first poll armed but not sent. The answers to PollQrLogin
    // are up to the test and must be scripted before the clock moves. The checks use EXPECT
    // because ASSERT cannot return from a function that gives back a value.
    std::unique_ptr<state::AuthController> started()
    {
        wire::GenerateQrLoginResponse generated;
        generated.set_qr_token("qr-1");
        service.script(path("GenerateQrLogin"), Outcome::reply(generated));
        auto controller = make();
        wait(controller->startQrLogin());
        EXPECT_EQ(controller->qrStatus(), QStringLiteral("PENDING"));
        EXPECT_EQ(controller->qrToken(), QStringLiteral("qr-1"));
        return controller;
    }
    int polls() const { return int(service.callsTo(path("PollQrLogin")).size()); }
    // Fires the armed poll and waits until it has finished (re-armed or ended).
    void firePoll(state::AuthController &controller)
    {
        // The clock is shared, so exactly one timer may be waiting; a second one would make it
        // unclear which step fires.
        ASSERT_EQ(clock.pending(), 1);
        const int before = polls();
        // Moves exactly to the due time, so this helper works for either poll interval.
        clock.advance(clock.nextDueIn());
        // The timer may have ended the login instead of polling. No call would come then, and
        // waiting for one would fail the test.
        if (!controller.qrRunning())
            return;
        // Moving the clock only sends the poll. First the call has to arrive, then its answer has
        // to be handled, which shows as a newly armed timer or an ended login.
        ASSERT_TRUE(service.waitForCalls(path("PollQrLogin"), before + 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pending() == 1 || !controller.qrRunning(); }, 5000));
    }
};

TEST_F(QrTest, PollsEveryTwoSecondsThenEveryFiveAndExpiresAtFiveMinutes)
{
    service.script(path("PollQrLogin"), Outcome::reply(qrAnswer("PENDING")));
    auto controller = started();
    const qint64 start = clock.nowMs();
    QList<qint64> pollTimes;
    // Ends through the expiry, which stops the login without a further poll.
    while (controller->qrRunning()) {
        const int before = polls();
        firePoll(*controller);
        // The step that expires the login makes no call and so must not be recorded as a poll.
        if (polls() > before)
            pollTimes << clock.nowMs() - start;
    }
    ASSERT_FALSE(pollTimes.isEmpty());
    qint64 previous = 0;
    for (qint64 at : pollTimes) {
        // The interval depends on when the previous poll was made: after the one at 58 000 the
        // next comes 2000 later, at 60 000, and after that one the next comes at 65 000.
        EXPECT_EQ(at - previous, previous < 60'000 ? 2000 : 5000) << at;
        previous = at;
    }
    // Steps of 5000 from 60 000 put the last poll at 295 000; the timer due at 300 000 expires the
    // login instead of polling.
    EXPECT_LT(pollTimes.back(), 300'000);
    EXPECT_EQ(clock.nowMs() - start, 300'000);
    EXPECT_EQ(controller->qrStatus(), QStringLiteral("EXPIRED"));
    EXPECT_EQ(clock.pending(), 0);
    EXPECT_EQ(service.callsTo(path("PollQrLogin")).at(0).requestAs<wire::PollQrLoginRequest>().qr_token(), "qr-1");
}

// The status alone does not sign in. As long as the answer brings no auth part the login keeps
// running with its next poll armed.
TEST_F(QrTest, ConfirmationWithoutAuthKeepsPollingAndWithAuthSignsIn)
{
    service.script(path("PollQrLogin"), Outcome::reply(qrAnswer("CONFIRMED")));
    auto controller = started();
    firePoll(*controller);
    EXPECT_EQ(controller->qrStatus(), QStringLiteral("CONFIRMED"));
    EXPECT_TRUE(controller->qrRunning());
    EXPECT_EQ(clock.pending(), 1);

    service.script(path("PollQrLogin"), Outcome::reply(qrAnswer("CONFIRMED", signedIn("qr-tok", "u1"))));
    firePoll(*controller);
    // The poll is over before the sign-in that follows from it need be, so the status is waited
    // for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->status() == Status::SignedIn; }, 5000));
    EXPECT_FALSE(controller->qrRunning());
    EXPECT_EQ(clock.pending(), 0);
    EXPECT_EQ(storedToken(), QStringLiteral("qr-tok"));
}

TEST_F(QrTest, ServiceExpiryAndTotpConfirmation)
{
    service.script(path("PollQrLogin"), Outcome::reply(qrAnswer("EXPIRED")));
    auto controller = started();
    firePoll(*controller);
    EXPECT_EQ(controller->qrStatus(), QStringLiteral("EXPIRED"));
    EXPECT_FALSE(controller->qrRunning());

    // The first controller is still alive on the same clock. firePoll() asks for a single pending
    // timer, so this also relies on the expired login having left none.
    auto again = started();
    // A confirmed code can still lead to a second factor; the controller then waits for that code
    // instead of signing in.
    service.script(path("PollQrLogin"), Outcome::reply(qrAnswer("CONFIRMED", challenge("totp-qr", true))));
    firePoll(*again);
    EXPECT_EQ(again->status(), Status::AwaitingTotp);
}

TEST_F(QrTest, PollsNeverOverlapAndACancelDuringAPollDoesNotReArm)
{
    Outcome slow = Outcome::reply(qrAnswer("SCANNED"));
    // This delay is real time, not manual clock time, so the clock can be moved far ahead while
    // the poll is still out.
    slow.delay = std::chrono::milliseconds(200);
    service.script(path("PollQrLogin"), slow);
    auto controller = started();
    clock.advance(2000);
    ASSERT_TRUE(service.waitForCalls(path("PollQrLogin"), 1));
    // Enough for ten more polls at 2000 each if the timer did not depend on the answer.
    clock.advance(20'000); // the next wait starts only once this poll has ended
    EXPECT_EQ(polls(), 1);
    EXPECT_EQ(clock.pending(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->qrStatus() == QLatin1String("SCANNED"); }, 5000));
    EXPECT_EQ(clock.pending(), 1);

    Outcome slowWaiting = Outcome::reply(qrAnswer("WAITING"));
    slowWaiting.delay = std::chrono::milliseconds(200);
    service.script(path("PollQrLogin"), slowWaiting);
    // Sends the second poll, whose answer is held back so that the cancel falls between the two.
    clock.advance(clock.nextDueIn());
    ASSERT_TRUE(service.waitForCalls(path("PollQrLogin"), 2));
    controller->cancelQrLogin();
    // The poll that was out still reports its status, but arms nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->qrStatus() == QLatin1String("WAITING"); }, 5000));
    EXPECT_EQ(clock.pending(), 0);
    // A full minute with nothing armed must add no poll to the two already made.
    clock.advance(60'000);
    EXPECT_EQ(polls(), 2);
}

TEST_F(QrTest, AConfirmationOfTheOldCodeStillSignsInAfterARestart)
{
    Outcome slow = Outcome::reply(qrAnswer("CONFIRMED", signedIn("qr-tok", "u1")));
    // Long enough for the restart below to finish before this answer arrives.
    slow.delay = std::chrono::milliseconds(300);
    service.script(path("PollQrLogin"), slow);
    auto controller = started();
    clock.advance(2000);
    ASSERT_TRUE(service.waitForCalls(path("PollQrLogin"), 1));
    wire::GenerateQrLoginResponse second;
    second.set_qr_token("qr-2");
    service.script(path("GenerateQrLogin"), Outcome::reply(second));
    // Restarting replaces the token and the timer but does not discard the poll already sent. Its
    // confirmation has to sign in and also end the new login, otherwise polling would go on after
    // the sign-in.
    wait(controller->startQrLogin()); // restarted while the poll of "qr-1" is out
    EXPECT_EQ(controller->qrToken(), QStringLiteral("qr-2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->status() == Status::SignedIn; }, 5000));
    EXPECT_FALSE(controller->qrRunning());
    EXPECT_EQ(clock.pending(), 0);
    EXPECT_EQ(storedToken(), QStringLiteral("qr-tok"));
}

TEST_F(QrTest, StartingAgainReplacesTheRunningLogin)
{
    service.script(path("PollQrLogin"), Outcome::reply(qrAnswer("PENDING")));
    auto controller = started();
    wire::GenerateQrLoginResponse second;
    second.set_qr_token("qr-2");
    service.script(path("GenerateQrLogin"), Outcome::reply(second));
    wait(controller->startQrLogin());
    EXPECT_EQ(controller->qrToken(), QStringLiteral("qr-2"));
    EXPECT_EQ(clock.pending(), 1); // the old chain's timer is gone
    firePoll(*controller);
    ASSERT_EQ(polls(), 1);
    // The only poll carries the new token, so the replaced login sent nothing after the restart.
    EXPECT_EQ(service.callsTo(path("PollQrLogin")).at(0).requestAs<wire::PollQrLoginRequest>().qr_token(), "qr-2");
}

TEST_F(QrTest, FailedStartShowsItsText)
{
    auto controller = make();
    // A lost connection keeps its usual text, and the other code gets the one about creating the
    // QR code. The service's own message is not shown.
    for (auto [code, text] : {std::pair{14, QStringLiteral("Нет соединения с сервером")},
             std::pair{13, QStringLiteral("Не удалось создать QR-код")}}) {
        service.script(path("GenerateQrLogin"), failure(code, "x"));
        wait(controller->startQrLogin());
        EXPECT_EQ(controller->error(), text);
        EXPECT_FALSE(controller->qrRunning());
    }
}

// A code is spent when a new one must be requested before another try makes sense. A refused
// password or a failed check leaves the code usable, so the user can correct the input and send it
// again.
TEST_F(AuthTest, ResetCodeIsSpentByExpiryTooManyTriesOrRefusal)
{
    wire::RequestPasswordResetResponse requested;
    requested.set_pending_token("reset-1");
    service.script(path("RequestPasswordReset"), Outcome::reply(requested));
    auto controller = make();
    ASSERT_TRUE(wait(controller->requestPasswordReset(QStringLiteral("vera@example.com"))));
    EXPECT_TRUE(host.toasts.isEmpty()); // no test code, no toast
    struct Row
    {
        int code;
        std::string message;
        bool spent;
        QString error;
    };
    const Row rows[] = {
        {4, "", true, QStringLiteral("Код истёк — запросите новый")},
        {8, "", true, QStringLiteral("Слишком много попыток — запросите новый код")},
        {16, "x", true, QStringLiteral("Неверный код")},
        {3, "password must be at least 12", false, QStringLiteral("Пароль: минимум 12 символов")},
        {7, "", false, QStringLiteral("Проверка не пройдена — попробуйте ещё раз")},
    };
    // The rows share one reset. The flag is true after the first three and must turn false again
    // for the last two, so each attempt has to set it afresh.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        service.script(path("ConfirmPasswordReset"), failure(row.code, row.message));
        wait(controller->confirmPasswordReset(QStringLiteral("123"), QStringLiteral("new-password")));
        EXPECT_EQ(controller->resetCodeSpent(), row.spent);
        EXPECT_EQ(controller->error(), row.error);
    }
    // The confirmation is tied to its request by the pending token, which the controller keeps and
    // the caller does not pass in.
    EXPECT_EQ(service.callsTo(path("ConfirmPasswordReset"))
                  .at(0)
                  .requestAs<wire::ConfirmPasswordResetRequest>()
                  .pending_token(),
        "reset-1");

    // A resend repeats the request and says so.
    EXPECT_TRUE(wait(controller->resendPasswordResetCode()));
    EXPECT_EQ(host.toasts, QStringList{QStringLiteral("Код отправлен повторно")});

    service.script(path("ConfirmPasswordReset"), Outcome::reply(signedIn("tok", "u1")));
    wait(controller->confirmPasswordReset(QStringLiteral("123"), QStringLiteral("new-password")));
    EXPECT_EQ(controller->status(), Status::SignedIn);
    EXPECT_FALSE(controller->resetRunning());
    // The pair is the password and then the user id, so the hook gets the newly chosen password.
    EXPECT_EQ(
        server.accountKeys.back(), (QPair<QString, QString>{QStringLiteral("new-password"), QStringLiteral("u1")}));
}

// With no request to refer to, resending and confirming both stop before any call. The
// confirmation also marks the code as spent, which leads the user to ask for a new one.
TEST_F(AuthTest, ResetAfterCancelAsksForANewCode)
{
    auto controller = make();
    controller->cancelPasswordReset();
    EXPECT_FALSE(wait(controller->resendPasswordResetCode()));
    EXPECT_EQ(controller->error(), QStringLiteral("Сессия истекла, запросите код ещё раз"));
    wait(controller->confirmPasswordReset(QStringLiteral("1"), QStringLiteral("p")));
    EXPECT_TRUE(controller->resetCodeSpent());
    EXPECT_TRUE(service.calls().empty());
}

} // namespace
