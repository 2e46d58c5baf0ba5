// The session controller's restore, sign-in flows and sign-out against the test service over TLS.
#include "AuthFixture.h"

using namespace authtest;
using state::AuthController;
using storage::DeviceInstall;

namespace {

// Saved before a restore and expected back in the authorization header as "Bearer stored-token".
const QString kStoredToken = QStringLiteral("stored-token");

// The numbers are pinned as well as the names, so reordering the enum fails here. Unknown must
// stay 0, because a zero-initialised status would otherwise read as a decision already made.
TEST_F(AuthTest, StartsUnknownSoNobodyReadsASignInBeforeRestore)
{
    auto controller = make();
    EXPECT_EQ(controller->status(), Status::Unknown);
    EXPECT_EQ(int(Status::Unknown), 0);
    EXPECT_EQ(int(Status::SignedOut), 1);
    EXPECT_EQ(int(Status::SignedIn), 4);
}

// Only a definite refusal costs the stored token. With code 14 nothing is known about the session,
// so the token stays and the status is still Unknown; with PERMANENTLY_BANNED in the message, code
// 7 locks the install instead of just signing out.
TEST_F(AuthTest, RestoreDecidesByTheProfileAnswer)
{
    struct Row
    {
        int code;
        std::string message;
        Status status;
        bool tokenStored;
    };
    const Row rows[] = {
        {16, "expired", Status::SignedOut, false},
        {5, "no such user", Status::SignedOut, false},
        {7, "revoked", Status::SignedOut, false},
        {14, "unreachable", Status::Unknown, true},
        {7, "account PERMANENTLY_BANNED", Status::PermanentlyBanned, false},
        {0, "", Status::SignedIn, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        // The ban state of the install is static and outlives the controller, so each row has to
        // start from a fresh one.
        DeviceInstall::resetForTesting();
        ASSERT_TRUE(wait(tokens.save(kStoredToken)));
        // Code 0 stands for success in this table. The successful answer carries an empty token,
        // which must not overwrite the stored one.
        service.script(path("Me"), row.code == 0 ? Outcome::reply(signedIn("", "u1")) : failure(row.code, row.message));
        auto controller = make();
        wait(controller->restore());
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->status() == row.status; }, 5000));
        EXPECT_EQ(storedToken().has_value(), row.tokenStored);
        EXPECT_EQ(DeviceInstall::permanentlyBanned(), row.status == Status::PermanentlyBanned);
        // The service keeps the calls of the earlier rows too, so the last one belongs to this
        // row.
        const auto me = service.callsTo(path("Me")).back();
        EXPECT_EQ(me.header("authorization"), "Bearer stored-token");
        EXPECT_TRUE(me.header("x-talvik-install").has_value());
        if (row.status == Status::SignedIn) {
            EXPECT_EQ(controller->user()->id, QStringLiteral("u1"));
            EXPECT_EQ(server.userIds.back(), QStringLiteral("u1"));
        }
        // Removes the ban mark kept in the preferences; left there, it would change how the next
        // row's restore begins.
        DeviceInstall::clearPermanentlyBanned(prefs);
    }
}

// Every failed try arms the next one, so an unreachable service delays the sign-in but does not
// lose the session.
TEST_F(AuthTest, UnreachableRestoreKeepsRetryingAtTheLastWaitWhileTheTokenIsStored)
{
    ASSERT_TRUE(wait(tokens.save(kStoredToken)));
    service.script(path("Me"), failure(14, "unreachable"));
    auto controller = make();
    wait(controller->restore());
    ASSERT_EQ(controller->status(), Status::Unknown);
    // The wait doubles from 600 up to 19200, which is 600 times 32, and then stays there. The
    // repeated values show that the tries do not run out after the longest wait.
    const qint64 waits[] = {600, 1200, 2400, 4800, 9600, 19200, 19200, 19200, 19200};
    for (qint64 expected : waits) {
        // The next wait is armed only after the failed answer has been handled, which happens in
        // real time.
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pending() == 1; }, 5000));
        EXPECT_EQ(clock.nextDueIn(), expected);
        const int before = int(service.callsTo(path("Me")).size());
        // Stopping one millisecond short and then adding it proves the exact due time from both
        // sides.
        clock.advance(expected - 1);
        EXPECT_EQ(int(service.callsTo(path("Me")).size()), before); // not a millisecond early
        clock.advance(1);
        ASSERT_TRUE(service.waitForCalls(path("Me"), before + 1));
    }
    EXPECT_EQ(controller->status(), Status::Unknown);
    EXPECT_TRUE(controller->hasToken());

    service.script(path("Me"), Outcome::reply(signedIn("", "u1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pending() == 1; }, 5000));
    // The wait stays at its longest value after the loop, so this step makes exactly one more try
    // due.
    clock.advance(19200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->status() == Status::SignedIn; }, 5000));
    EXPECT_EQ(clock.pending(), 0); // no further try
}

// The bound limits how long restore() holds up its caller, not the profile call itself. When it
// runs out the status stays Unknown, and the answer that arrives later still signs in.
TEST_F(AuthTest, ProfileAnswerAfterTheEightSecondBoundStillSignsIn)
{
    ASSERT_TRUE(wait(tokens.save(kStoredToken)));
    Outcome slow = Outcome::reply(signedIn("", "u1"));
    // Real time, while the bound runs on the manual clock; the test can therefore pass eight
    // seconds before this answer arrives.
    slow.delay = std::chrono::milliseconds(300);
    service.script(path("Me"), slow);
    auto controller = make();
    auto restoring = controller->restore();
    ASSERT_TRUE(service.waitForCalls(path("Me"), 1));
    // The bound has to be armed before the clock moves, otherwise the step would pass without
    // reaching it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.nextDueIn() == 8000; }, 5000));
    clock.advance(8000); // the bound runs out while the answer is still on its way
    wait(std::move(restoring));
    EXPECT_EQ(controller->status(), Status::Unknown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->status() == Status::SignedIn; }, 5000));
    clock.advance(600); // the pending retry finds the session signed in and stops
    // Neither the late answer nor the retry asked for the profile a second time.
    EXPECT_EQ(service.callsTo(path("Me")).size(), 1u);
}

// A remembered ban is first checked with a call that names the install but carries no session.
// Only a renewed ban answer keeps the lock; a failed check or a plain answer lets the restore go
// on with the stored token.
TEST_F(AuthTest, StoredBanIsCheckedWithoutTheToken)
{
    // First start: the service reports the ban for the stored session.
    ASSERT_TRUE(wait(tokens.save(kStoredToken)));
    service.script(path("Me"), failure(7, "PERMANENTLY_BANNED"));
    {
        // Lives only in this block, so the rows below meet the ban through the preferences and not
        // through this controller.
        auto controller = make();
        wait(controller->restore());
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->status() == Status::PermanentlyBanned; }, 5000));
    }
    EXPECT_FALSE(storedToken());
    // The mark is written to the preferences as well, which is how it survives a restart.
    EXPECT_EQ(prefs.getBool(QString::fromLatin1(DeviceInstall::kBannedKey)), true);

    struct Row
    {
        // The answer to the profile call that has no authorization header; the call with the token
        // succeeds in every row.
        Outcome installOnly;
        Status status;
        int meCalls; // the install-only check, plus the profile load with the stored token
    };
    const Row rows[] = {
        {failure(7, "PERMANENTLY_BANNED"), Status::PermanentlyBanned, 1},
        {failure(14, "no network"), Status::SignedIn, 2},
        {Outcome::reply(wire::AuthResponse{}), Status::SignedIn, 2},
    };
    for (const Row &row : rows) {
        // The reset drops what the previous row left in memory, then the mark puts the install
        // back into the banned state. Both have to happen before the controller is made and
        // restored.
        DeviceInstall::resetForTesting();
        DeviceInstall::markPermanentlyBanned(prefs);
        ASSERT_TRUE(wait(tokens.save(kStoredToken)));
        const size_t before = service.callsTo(path("Me")).size();
        int seen = 0;
        // Tells the two kinds of profile call apart by their header, since both go to the same
        // method.
        service.handle(path("Me"), [&](const testsupport::RecordedCall &call) {
            return call.header("authorization") ? Outcome::reply(signedIn("", "u1")) : row.installOnly;
        });
        auto controller = make();
        wait(controller->restore());
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->status() == row.status; }, 5000));
        const auto calls = service.callsTo(path("Me"));
        // Counts this row's calls only. In the banned row it is 1, because the stored token is not
        // even tried.
        seen = int(calls.size() - before);
        EXPECT_EQ(seen, row.meCalls);
        EXPECT_FALSE(calls[before].header("authorization").has_value());
        EXPECT_TRUE(calls[before].header("x-talvik-install").has_value());
        EXPECT_EQ(DeviceInstall::permanentlyBanned(), row.status == Status::PermanentlyBanned);
        // The handler refers to this row's variables, so it must be gone before they are.
        service.clearScripts();
    }
}

TEST_F(AuthTest, LoginSignsInAndCallsEachHookOnce)
{
    // Signing in must lift the ban from memory and from the preferences; marking it first makes
    // both checks below mean something.
    DeviceInstall::markPermanentlyBanned(prefs);
    service.script(path("Login"), Outcome::reply(signedIn("tok", "u1")));
    auto controller = make();
    wait(controller->login(QStringLiteral("vera@example.com"), QStringLiteral("secret")));

    EXPECT_EQ(controller->status(), Status::SignedIn);
    EXPECT_FALSE(controller->busy());
    EXPECT_EQ(storedToken(), QStringLiteral("tok"));
    EXPECT_FALSE(DeviceInstall::permanentlyBanned());
    EXPECT_FALSE(prefs.contains(QString::fromLatin1(DeviceInstall::kBannedKey)));
    // The password typed at login goes to the hook together with the user's id, and the list holds
    // exactly one such pair.
    EXPECT_EQ(server.accountKeys, (QList<QPair<QString, QString>>{{QStringLiteral("secret"), QStringLiteral("u1")}}));
    EXPECT_EQ(server.userIds, QStringList{QStringLiteral("u1")});
    EXPECT_EQ(server.connects, 1);
    EXPECT_EQ(host.hydrated, 1);
    EXPECT_EQ(host.loads, 1);
    const auto login = service.callsTo(path("Login")).at(0);
    EXPECT_EQ(login.requestAs<wire::LoginRequest>().password(), "secret");
    EXPECT_FALSE(login.header("x-recaptcha-token")); // no captcha facility on the desktop
    EXPECT_FALSE(login.header("authorization"));
    // The next call carries the new session.
    wait(controller->refreshMe());
    EXPECT_EQ(service.callsTo(path("Me")).back().header("authorization"), "Bearer tok");
}

// Besides the text, a refusal sets a flag that points at the email or at the tag. Under code 6 the
// message decides which, and under code 3 a tag problem is flagged while a password problem is
// not.
TEST_F(AuthTest, RegistrationRefusalsPointAtTheRightField)
{
    struct Row
    {
        int code;
        std::string message;
        bool accountExists;
        bool tagProblem;
        QString error;
    };
    const Row rows[] = {
        {6, "email taken", true, false, QStringLiteral("Почта уже занята")},
        {6, "tag taken", false, true, QStringLiteral("Этот тег уже занят")},
        {6, "Reserved name", false, true, QStringLiteral("Этот тег зарезервирован — выберите другой")},
        {3, "bad tag format", false, true, QStringLiteral("Тег: 3–32 символа, латиница, цифры и _")},
        {3, "password too short: 10", false, false, QStringLiteral("Пароль: минимум 10 символов")},
        {14, "down", false, false, QStringLiteral("Нет соединения с сервером")},
    };
    // One controller serves all rows, so a flag set by one refusal has to be taken back by the
    // next: the first row sets accountExists and the second must clear it.
    auto controller = make();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message);
        service.script(path("Register"), failure(row.code, row.message));
        wait(controller->registerAccount(QStringLiteral("Вера"), QStringLiteral("vera@example.com"),
            QStringLiteral("pw"), QByteArray("jpeg"), QStringLiteral("jpg"), QStringLiteral("vera")));
        EXPECT_EQ(controller->accountExists(), row.accountExists);
        EXPECT_EQ(controller->tagProblem(), row.tagProblem);
        EXPECT_EQ(controller->error(), row.error);
        EXPECT_FALSE(controller->busy());
    }
    // An existing account drops the chosen avatar: a later sign-in uploads nothing.
    service.script(path("Register"), failure(6, "email taken"));
    wait(controller->registerAccount(QStringLiteral("Вера"), QStringLiteral("vera@example.com"), QStringLiteral("pw"),
        QByteArray("jpeg"), QStringLiteral("jpg"), QStringLiteral("vera")));
    service.script(path("Login"), Outcome::reply(signedIn("tok", "u1")));
    // This sign-in would upload the avatar if the refused registration had kept it.
    wait(controller->login(QStringLiteral("vera@example.com"), QStringLiteral("pw")));
    EXPECT_TRUE(host.avatars.isEmpty());
    const auto request = service.callsTo(path("Register")).at(0).requestAs<wire::RegisterRequest>();
    // The caller passes no such value; the controller fills it in, and the tag is sent as the
    // username.
    EXPECT_TRUE(request.accepted_terms());
    EXPECT_EQ(request.username(), "vera");
}

// The upload needs a session, so the image is held until the registration has signed in and is
// then handed to the host once.
TEST_F(AuthTest, RegistrationAvatarIsUploadedAfterTheFirstSignIn)
{
    service.script(path("Register"), Outcome::reply(signedIn("tok", "u1")));
    auto controller = make();
    wait(controller->registerAccount(QStringLiteral("Вера"), QStringLiteral("vera@example.com"), QStringLiteral("pw"),
        QByteArray("png-bytes"), QStringLiteral("png"), QStringLiteral("vera")));
    EXPECT_EQ(controller->status(), Status::SignedIn);
    EXPECT_EQ(host.avatars, QList<QByteArray>{QByteArray("png-bytes")});
    EXPECT_EQ(controller->user()->avatarUrl, QStringLiteral("/media/avatar.jpg"));
    // Taken once: a later sign-in uploads nothing.
    service.script(path("Login"), Outcome::reply(signedIn("tok2", "u1")));
    wait(controller->login(QStringLiteral("vera@example.com"), QStringLiteral("pw")));
    EXPECT_EQ(host.avatars.size(), 1);
}

// The service packs the challenge id and a test code into one token. Of "ch-1|123456|extra" the
// part before the first bar is the id, the next is the code and the rest is dropped. The typed
// password is held until the email is verified, because only then is there an account to use it
// for.
TEST_F(AuthTest, EmailChallengeSplitsThePendingTokenAndKeepsThePassword)
{
    service.script(path("Login"), Outcome::reply(challenge("ch-1|123456|extra")));
    // Made as a development build, since the test code is kept only there.
    auto controller = make(true);
    wait(controller->login(QStringLiteral("vera@example.com"), QStringLiteral("typed")));
    EXPECT_EQ(controller->status(), Status::AwaitingEmail);
    EXPECT_EQ(controller->emailChallengeId(), QStringLiteral("ch-1"));
    EXPECT_EQ(controller->debugCode(), QStringLiteral("123456"));
    EXPECT_TRUE(controller->emailFromLogin());
    EXPECT_TRUE(host.toasts.isEmpty()); // login shows no test-code toast
    // No profile has come yet, so the user shown here holds the typed address and an empty name.
    EXPECT_EQ(controller->user()->email, QStringLiteral("vera@example.com"));
    EXPECT_TRUE(controller->user()->name.isEmpty());

    // A refused code keeps the challenge, so the next attempt can be sent with the same id.
    service.script(path("VerifyEmail"), failure(4, "expired"));
    wait(controller->verifyEmail(QStringLiteral("000000")));
    EXPECT_EQ(controller->error(), QStringLiteral("Код истёк"));

    service.script(path("VerifyEmail"), Outcome::reply(signedIn("tok", "u1")));
    wait(controller->verifyEmail(QStringLiteral("123456")));
    const auto verify = service.callsTo(path("VerifyEmail")).back().requestAs<wire::VerifyEmailRequest>();
    // Only the id goes back to the service, not the whole token with its bars.
    EXPECT_EQ(verify.pending_token(), "ch-1");
    EXPECT_EQ(verify.code(), "123456");
    EXPECT_EQ(controller->status(), Status::SignedIn);
    EXPECT_FALSE(controller->emailChallengeId());
    EXPECT_TRUE(controller->debugCode().isEmpty());
    EXPECT_FALSE(controller->emailFromLogin());
    // The password typed at login becomes the backup key once the code is confirmed.
    EXPECT_EQ(server.accountKeys, (QList<QPair<QString, QString>>{{QStringLiteral("typed"), QStringLiteral("u1")}}));

    // Without a bar the whole text is the id and there is no code, which is different from an
    // empty code. A null text gives an empty id.
    EXPECT_EQ(AuthController::splitPendingToken(QStringLiteral("abc")),
        (std::pair<QString, std::optional<QString>>{QStringLiteral("abc"), std::nullopt}));
    EXPECT_EQ(AuthController::splitPendingToken(QString()).first, QString());
}

// Both methods need the token of an open challenge and stop before any call when there is none.
// The texts differ because one sends the user back to registering and the other to signing in.
TEST_F(AuthTest, VerifyEmailWithoutAChallengeCallsNothing)
{
    auto controller = make();
    wait(controller->verifyEmail(QStringLiteral("1")));
    EXPECT_EQ(controller->error(), QStringLiteral("Сессия истекла, зарегистрируйтесь снова"));
    wait(controller->verifyTotp(QStringLiteral("1")));
    EXPECT_EQ(controller->error(), QStringLiteral("Сессия истекла, войдите снова"));
    EXPECT_TRUE(service.calls().empty());
}

// Until the second code is accepted nothing is stored as a session. A wrong code leaves the status
// and the pending token as they are, so the user can try again without a new login.
TEST_F(AuthTest, TotpChallengeThenCode)
{
    service.script(path("Login"), Outcome::reply(challenge("totp-1", true)));
    auto controller = make();
    wait(controller->login(QStringLiteral("vera@example.com"), QStringLiteral("pw")));
    EXPECT_EQ(controller->status(), Status::AwaitingTotp);
    EXPECT_EQ(controller->pendingTotpToken(), QStringLiteral("totp-1"));
    EXPECT_FALSE(storedToken());

    service.script(path("VerifyTotp"), failure(3, "bad code"));
    wait(controller->verifyTotp(QStringLiteral("111111")));
    EXPECT_EQ(controller->error(), QStringLiteral("Неверный код"));
    EXPECT_EQ(controller->status(), Status::AwaitingTotp);

    service.script(path("VerifyTotp"), Outcome::reply(signedIn("tok", "u1")));
    wait(controller->verifyTotp(QStringLiteral("222222")));
    EXPECT_EQ(
        service.callsTo(path("VerifyTotp")).back().requestAs<wire::VerifyTotpRequest>().pending_token(), "totp-1");
    EXPECT_EQ(controller->status(), Status::SignedIn);
    EXPECT_FALSE(controller->pendingTotpToken());
    EXPECT_EQ(storedToken(), QStringLiteral("tok"));
}

TEST_F(AuthTest, LogoutWithoutTheServiceStillClearsEverything)
{
    auto controller = signedInController();
    ASSERT_EQ(storedToken(), QStringLiteral("tok"));
    // The logout call cannot succeed from here on, yet the local session has to be dropped all the
    // same.
    service.shutdown();
    wait(controller->logout());
    EXPECT_EQ(controller->status(), Status::SignedOut);
    EXPECT_FALSE(controller->hasToken());
    EXPECT_FALSE(controller->hasUser());
    EXPECT_FALSE(storedToken());
    EXPECT_EQ(host.clears, 1);
    // The server side is asked to reconnect so that it does not stay on the ended session.
    EXPECT_EQ(server.reconnects, 1);
}

TEST_F(AuthTest, LogoutTellsTheServiceWithTheEndingSession)
{
    auto controller = signedInController("tok-9");
    wait(controller->logout());
    // Waited for instead of read at once, so the test does not depend on the call having arrived
    // when logout() returns.
    ASSERT_TRUE(service.waitForCalls(path("Logout"), 1));
    // The token is cleared locally in the same logout, so the call must have taken it before that.
    EXPECT_EQ(service.callsTo(path("Logout")).at(0).header("authorization"), "Bearer tok-9");
}

// A ban can arrive as the answer to an ordinary call, here the session list. The caller just gets
// an empty list, while the lock follows on its own and has to be waited for.
TEST_F(AuthTest, BanAnswerLocksOnceAndClearsTheSession)
{
    auto controller = signedInController();
    service.script(path("ListSessions"), failure(7, "PERMANENTLY_BANNED"));
    const auto sessions = wait(controller->account()->listSessions());
    EXPECT_TRUE(sessions.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->status() == Status::PermanentlyBanned; }, 5000));
    EXPECT_FALSE(storedToken());
    EXPECT_TRUE(DeviceInstall::permanentlyBanned());
    EXPECT_EQ(host.clears, 1);
    const int notifies = host.notifies;
    // Locking again must return early; a second run would notify the host once more.
    wait(controller->lockPermanentlyBanned());
    EXPECT_EQ(host.notifies, notifies); // a second lock changes nothing
}

// A call started in one session must not write into what comes after it. The first part ends the
// session by signing out, the second by signing in as someone else while the call is out.
TEST_F(AuthTest, AnswersOfAnEndedSessionAreDropped)
{
    auto controller = signedInController();
    wire::ListMyReportsResponse reports;
    reports.add_reports()->set_case_id("case-1");
    Outcome slow = Outcome::reply(reports);
    slow.delay = std::chrono::milliseconds(200);
    service.script(path("ListMyReports"), slow);
    auto loading = controller->account()->loadMyReports();
    ASSERT_TRUE(service.waitForCalls(path("ListMyReports"), 2)); // the sign-in's own load and this one
    wait(controller->logout());
    // The late answer has to come in before the list is checked, or an empty list would prove
    // nothing.
    wait(std::move(loading));
    EXPECT_TRUE(controller->account()->myReports().isEmpty());

    // Another account signs in while a profile save of the first is on its way.
    auto other = signedInController("tok-a");
    wire::AuthResponse saved = signedIn("", "u1");
    // A name that only the delayed answer carries, so finding it on the new user would show that
    // the answer was applied.
    saved.mutable_user()->set_name("Старое имя");
    Outcome slowSave = Outcome::reply(saved);
    slowSave.delay = std::chrono::milliseconds(200);
    service.script(path("UpdateProfile"), slowSave);
    auto saving = other->account()->updateProfile(services::ProfileUpdate{});
    ASSERT_TRUE(service.waitForCalls(path("UpdateProfile"), 1));
    wire::AuthResponse second = signedIn("tok-b", "u2");
    service.script(path("Login"), Outcome::reply(second));
    wait(other->login(QStringLiteral("other@example.com"), QStringLiteral("pw")));
    // The save itself succeeded at the service, but its caller gets no user because the session it
    // belonged to is over.
    EXPECT_FALSE(wait(std::move(saving)).has_value());
    EXPECT_EQ(other->user()->id, QStringLiteral("u2"));
    EXPECT_NE(other->user()->name, QStringLiteral("Старое имя"));
}

// The test code arrives inside the pending token in both cases. The controller always splits it
// off the id, and only a development build keeps it and shows it.
TEST_F(AuthTest, TestCodesShowOnlyInADevelopmentBuild)
{
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev);
        host.toasts.clear();
        auto controller = make(dev);
        service.script(path("Register"), Outcome::reply(challenge("ch|4242")));
        wait(controller->registerAccount(QStringLiteral("Вера"), QStringLiteral("vera@example.com"),
            QStringLiteral("pw"), {}, QStringLiteral("jpg"), QStringLiteral("vera")));
        EXPECT_EQ(controller->emailChallengeId(), QStringLiteral("ch"));
        EXPECT_EQ(controller->debugCode(), dev ? QStringLiteral("4242") : QString());
        EXPECT_EQ(host.toasts, dev ? QStringList{QStringLiteral("Тестовый код: 4242")} : QStringList{});

        host.toasts.clear();
        wire::AuthResponse resent;
        resent.set_pending_token("ch2|5151");
        service.script(path("ResendEmailCode"), Outcome::reply(resent));
        wait(controller->resendEmailCode());
        // A resend confirms itself in either build; the development one puts the code into that
        // toast instead of the plain text.
        EXPECT_EQ(host.toasts,
            QStringList{
                dev ? QStringLiteral("Тестовый код (повторно): 5151") : QStringLiteral("Код отправлен повторно")});

        host.toasts.clear();
        wire::RequestPasswordResetResponse reset;
        reset.set_pending_token("r|7777");
        service.script(path("RequestPasswordReset"), Outcome::reply(reset));
        EXPECT_TRUE(wait(controller->requestPasswordReset(QStringLiteral("vera@example.com"))));
        // Unlike a resend, the first request for a reset stays silent when there is no test code
        // to show.
        EXPECT_EQ(host.toasts, dev ? QStringList{QStringLiteral("Тестовый код: 7777")} : QStringList{});
    }
    // Built without saying whether test codes are wanted, so the default that follows from the
    // build is what gets checked.
    state::AuthController::Deps deps;
    deps.host = &host;
    deps.prefs = &prefs;
    deps.tokens = &tokens;
    deps.clock = &clock;
    deps.channel = service.makeChannel();
    state::AuthController byBuild(std::move(deps));
#ifdef TALVIK_DEV_BUILD
    EXPECT_TRUE(byBuild.showTestCodes());
#else
    EXPECT_FALSE(byBuild.showTestCodes());
#endif
}

} // namespace
