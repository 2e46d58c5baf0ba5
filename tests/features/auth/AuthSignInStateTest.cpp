/*
 * Drives the sign-in card through its steps without a network or real time, and checks the step,
 * labels, errors, focus requests and backend calls that result. A test sets the fake backend's
 * answers, brings a new card to a step with reach(), acts on it as the view would, and reads the
 * outcome. Delays and next-frame work run on a manual clock, so nothing deferred happens until the
 * test advances it. The backend and clock outlive a replaced card, which is why loops over table
 * rows clear recorded calls and flags themselves.
 */
#include "features/auth/AuthSignInState.h"
#include "features/auth/AuthText.h"
#include "util/Clock.h"

#include <QSignalSpy>

#include <memory>

#include <gtest/gtest.h>

using auth::AuthSignInState;
using Step = AuthSignInState::Step;

namespace {

// Answers every call at once with what the test set up, and remembers the calls.
class FakeBackend : public auth::SignInBackend
{
public:
    bool isBusy = false;
    // The card and the test both reach this text: the card through error(), setError() and
    // clearError(), the test directly, to plant an old failure or let a registration fail.
    QString err;
    // This flag and the next two are how the card tells one failed call from another, so a test
    // sets them just before the press whose outcome they describe.
    bool exists = false;
    bool tagBad = false;
    bool spent = false;
    bool resetAccepted = true;
    QString registerError;
    // Entries keep the order of the calls. Some carry their arguments after a colon, parted by
    // bars, so one string comparison covers both the call and its data.
    QStringList calls;
    QStringList toasts;
    QStringList loginArgs;

    bool busy() const override { return isBusy; }
    QString error() const override { return err; }
    bool accountExists() const override { return exists; }
    bool tagProblem() const override { return tagBad; }
    bool resetCodeSpent() const override { return spent; }
    QString code;
    QString testCode() const override { return code; }
    QString token;
    QString status;
    int qrStarts = 0;
    int qrStops = 0;
    QString qrToken() const override { return token; }
    QString qrStatus() const override { return status; }
    QCoro::Task<void> startQrLogin() override
    {
        ++qrStarts;
        co_return;
    }
    void cancelQrLogin() override { ++qrStops; }
    void clearError() override { err.clear(); }
    void setError(const QString &text) override { err = text; }
    void showToast(const QString &text) override { toasts << text; }
    // The body awaits nothing, and a QCoro task starts running when it is called, so the call is
    // complete by the time the card gets the task back. That lets tests check results right after
    // next().
    QCoro::Task<void> login(QString email, QString password) override
    {
        calls << QStringLiteral("login");
        loginArgs = {email, password};
        co_return;
    }
    QCoro::Task<void> registerAccount(
        QString name, QString email, QString, QByteArray, QString avatarExt, QString tag) override
    {
        calls << QStringLiteral("register:%1|%2|%3|%4").arg(name, email, avatarExt, tag);
        // Assigned even when registerError is empty, so a registration without a failure also
        // wipes an older error.
        err = registerError;
        co_return;
    }
    QCoro::Task<bool> requestPasswordReset(QString email) override
    {
        calls << QStringLiteral("requestReset:") + email;
        co_return resetAccepted;
    }
    QCoro::Task<bool> resendPasswordResetCode() override
    {
        calls << QStringLiteral("resend");
        co_return true;
    }
    QCoro::Task<void> confirmPasswordReset(QString code, QString password) override
    {
        calls << QStringLiteral("confirmReset:%1|%2").arg(code, password);
        co_return;
    }
    void cancelPasswordReset() override { calls << QStringLiteral("cancelReset"); }
};

// GoogleTest builds a new fixture for each test, so tests share nothing; within one test the clock
// only moves forward, also across fresh().
class SignInCard : public ::testing::Test
{
protected:
    util::ManualClock clock;
    FakeBackend backend;
    // Declared last so that it is destroyed first: the card is given pointers to the backend and
    // the clock, and both must still exist while it goes away.
    std::unique_ptr<AuthSignInState> card = std::make_unique<AuthSignInState>(&backend, &clock);

    // The new card starts at Loading again, while the clock keeps its time and the backend its
    // flags, error and calls. The old card is destroyed only after the new one has been built.
    void fresh() { card = std::make_unique<AuthSignInState>(&backend, &clock); }

    // Runs the callbacks due after the frame.
    void frame() { clock.advance(0); }

    // Walks to the target with the same calls the view makes, stopping at the first step that
    // matches, so later steps include the input of the earlier ones. It expects a card that is
    // still loading or can start registration again. The final assertion ends only this helper,
    // not the test that called it.
    void reach(Step target)
    {
        // The loading delay counts from the card's creation, so a full delay is enough whatever
        // time the clock already shows.
        clock.advance(AuthSignInState::kLoadingMs);
        card->setEmail(QStringLiteral("user@mail.ru"));
        switch (target) {
        case Step::Loading:
        case Step::Email:
            break;
        case Step::Qr:
            card->showQr();
            break;
        case Step::Password: // sign-in
        case Step::ResetCode:
        case Step::ResetPassword:
        case Step::ResetConfirm:
            // A valid address and next() lead to the password step in sign-in mode; the reset path
            // branches off from there.
            card->next();
            if (target == Step::Password)
                break;
            // Three characters are too short for a new password but fine here. A later test checks
            // that this text survives a cancelled reset.
            card->setPassword(QStringLiteral("old"));
            card->startPasswordReset();
            if (target == Step::ResetCode)
                break;
            card->setResetCode(QStringLiteral("123456"));
            // Six digits move the card on by themselves, but only in the callback due after the
            // frame; without this call it would still be on the code step.
            frame();
            if (target == Step::ResetPassword)
                break;
            // Nine characters, within the bounds of 8 to 72, so next() goes on to the
            // confirmation.
            card->setPassword(QStringLiteral("newpass12"));
            card->next();
            break;
        case Step::Profile:
        case Step::ConfirmPassword:
            card->startRegisterFromEmail();
            if (target == Step::Profile)
                break;
            // The spaces around the name are deliberate input: the registration tests expect the
            // backend to receive "Anna".
            card->setName(QStringLiteral(" Anna "));
            card->next();
            card->setPassword(QStringLiteral("password1"));
            card->next();
            break;
        }
        // Runs whatever is already due, so that no callback left over from the walk fires later in
        // the test body, for instance into a signal spy attached after it.
        frame();
        ASSERT_EQ(card->step(), target);
    }
};

TEST_F(SignInCard, LoadingLastsTwelveHundredMilliseconds)
{
    // One millisecond before the limit the card must still be loading; the next one brings the
    // delay to exactly kLoadingMs and ends it.
    clock.advance(AuthSignInState::kLoadingMs - 1);
    EXPECT_EQ(card->step(), Step::Loading);
    EXPECT_FALSE(card->canProceed());
    clock.advance(1);
    EXPECT_EQ(card->step(), Step::Email);
    EXPECT_EQ(card->buttonLabel(), QStringLiteral("Продолжить"));
}

// Both cards put their delay on the same clock. Destroying the second must withdraw its own delay
// and leave the fixture card's running.
TEST_F(SignInCard, LoadingEndsOnlyWhileTheCardLives)
{
    {
        AuthSignInState gone(&backend, &clock);
    }
    clock.advance(AuthSignInState::kLoadingMs); // the gone card's delay must not run
    EXPECT_EQ(card->step(), Step::Email);
}

TEST_F(SignInCard, ButtonLabelsByStep)
{
    const std::pair<Step, QString> cases[] = {
        {Step::Qr, QString()},
        {Step::Email, QStringLiteral("Продолжить")},
        {Step::Profile, QStringLiteral("Далее")},
        {Step::Password, QStringLiteral("Далее")},
        {Step::ConfirmPassword, QStringLiteral("Создать аккаунт")},
        {Step::ResetCode, QStringLiteral("Далее")},
        {Step::ResetPassword, QStringLiteral("Далее")},
        {Step::ResetConfirm, QStringLiteral("Сохранить пароль")},
    };
    for (const auto &[step, label] : cases) {
        // A card cannot be rewound to Loading, where reach() begins, so each row needs a new one.
        fresh();
        reach(step);
        EXPECT_EQ(card->buttonLabel(), label) << int(step);
    }
}

// The login mode is an invalid QVariant while no path is chosen, true for signing in and false for
// a new account. Going back to the address forgets the choice, going back within a path keeps it.
// Leaving the code step is the one move that also cancels the reset at the backend.
TEST_F(SignInCard, BackTable)
{
    struct Case
    {
        Step from;
        Step to;
        QVariant loginMode;
        bool cancelsReset;
    };
    const Case cases[] = {
        {Step::Qr, Step::Qr, QVariant(), false},
        {Step::Email, Step::Email, QVariant(), false},
        {Step::Profile, Step::Email, QVariant(), false},
        {Step::Password, Step::Email, QVariant(), false},
        {Step::ConfirmPassword, Step::Password, QVariant(false), false},
        {Step::ResetCode, Step::Password, QVariant(true), true},
        {Step::ResetPassword, Step::ResetCode, QVariant(true), false},
        {Step::ResetConfirm, Step::ResetPassword, QVariant(true), false},
    };
    for (const Case &c : cases) {
        fresh();
        // The calls pile up across rows, and a cancelReset left by an earlier row would spoil the
        // later ones.
        backend.calls.clear();
        reach(c.from);
        // Planted after reach(), so an empty error at the end can only come from back() itself.
        backend.err = QStringLiteral("old failure");
        card->back();
        EXPECT_EQ(card->step(), c.to) << int(c.from);
        EXPECT_EQ(card->loginModeValue(), c.loginMode) << int(c.from);
        EXPECT_EQ(backend.calls.contains(QStringLiteral("cancelReset")), c.cancelsReset) << int(c.from);
        EXPECT_TRUE(card->error().isEmpty()) << int(c.from);
    }
}

// The password step has two ways back. In the table above it was reached by signing in and returns
// to the address; here the mode is false, so the second back() goes to the profile.
TEST_F(SignInCard, BackFromNewAccountPasswordReturnsToProfile)
{
    reach(Step::ConfirmPassword);
    card->back();
    card->back();
    EXPECT_EQ(card->step(), Step::Profile);
    EXPECT_EQ(card->loginModeValue(), QVariant(false));
}

TEST_F(SignInCard, BackFromTheCodeStepKeepsThePassword)
{
    reach(Step::ResetCode);
    card->back();
    EXPECT_EQ(card->step(), Step::Password);
    EXPECT_EQ(card->password(), QStringLiteral("old"));
}

TEST_F(SignInCard, EmailIsNormalisedInTheFieldAndInTheRequest)
{
    clock.advance(AuthSignInState::kLoadingMs);
    card->setEmail(QStringLiteral(" User\uFF20Mail.RU "));
    card->next();
    EXPECT_EQ(card->email(), QStringLiteral("user@mail.ru"));
    EXPECT_EQ(card->step(), Step::Password);
    EXPECT_EQ(card->loginModeValue(), QVariant(true));
    card->setPassword(QStringLiteral("x"));
    card->next();
    EXPECT_EQ(backend.loginArgs, QStringList({QStringLiteral("user@mail.ru"), QStringLiteral("x")}));
}

TEST_F(SignInCard, InvalidEmailOrBusyGoesNowhere)
{
    clock.advance(AuthSignInState::kLoadingMs);
    // The domain has no dot, so the address is refused on both ways out of the step, signing in
    // and registering.
    card->setEmail(QStringLiteral("user@mail"));
    card->next();
    card->startRegisterFromEmail();
    EXPECT_EQ(card->step(), Step::Email);
    card->setEmail(QStringLiteral("user@mail.ru"));
    backend.isBusy = true;
    card->next();
    card->startRegisterFromEmail();
    EXPECT_EQ(card->step(), Step::Email);
    backend.isBusy = false;
    // The same address and call as just before, now with the backend idle, which shows that being
    // busy was the only thing in the way.
    card->startRegisterFromEmail();
    EXPECT_EQ(card->step(), Step::Profile);
    EXPECT_EQ(card->loginModeValue(), QVariant(false));
    EXPECT_EQ(card->buttonLabel(), QStringLiteral("Далее"));
}

TEST_F(SignInCard, PasswordBounds)
{
    struct Case
    {
        int length;
        bool accepted;
    };
    // Both limits are inclusive, so each is tested with the nearest length outside it.
    const Case cases[] = {{7, false}, {8, true}, {72, true}, {73, false}};
    for (const Case &c : cases) {
        // The letter p takes one UTF-16 unit and one UTF-8 byte, so the length is the same number
        // however it is counted.
        const QString pw(c.length, QChar(u'p'));
        // New account: the password step and the confirmation step.
        fresh();
        reach(Step::Profile);
        card->setName(QStringLiteral("Anna"));
        card->next();
        card->setPassword(pw);
        EXPECT_EQ(card->canProceed(), c.accepted) << c.length;
        card->next();
        EXPECT_EQ(card->step(), c.accepted ? Step::ConfirmPassword : Step::Password) << c.length;
        // A refused press sets the flag and an accepted one leaves it off: 73 characters stay on
        // the password step with the flag true, 72 move on with it false.
        EXPECT_EQ(card->passwordAttempted(), !c.accepted) << c.length;
        // Reset: the new password.
        fresh();
        reach(Step::ResetPassword);
        card->setPassword(pw);
        card->next();
        EXPECT_EQ(card->step(), c.accepted ? Step::ResetConfirm : Step::ResetPassword) << c.length;
    }
}

// The line under the password input: red while a new password is too short or too long, an empty one only
// after the button; the sign-in line only when empty after the button; the confirmation after the button.
TEST_F(SignInCard, PasswordHintTable)
{
    const QString minimum = QStringLiteral("Пароль: минимум 8 символов");
    const QString maximum = QStringLiteral("Пароль: не длиннее 72 символов");
    struct Case
    {
        Step step;
        int length;
        bool pressed;
        QString hint;
        bool error;
    };
    const Case cases[] = {
        {Step::ResetPassword, 0, false, minimum, false},
        {Step::ResetPassword, 0, true, minimum, true},
        {Step::ResetPassword, 1, false, minimum, true},
        {Step::ResetPassword, 7, false, minimum, true},
        {Step::ResetPassword, 8, false, minimum, false},
        {Step::ResetPassword, 72, false, minimum, false},
        {Step::ResetPassword, 73, false, maximum, true},
        {Step::Password, 0, false, QStringLiteral("Пароль — обязательно"), false},
        {Step::Password, 0, true, QStringLiteral("Пароль — обязательно"), true},
        {Step::Password, 3, true, QStringLiteral("Пароль — обязательно"), false}, // sign-in takes any length
        {Step::ResetConfirm, 4, false, QStringLiteral("Введите тот же пароль ещё раз"), false},
        {Step::ResetConfirm, 4, true, QStringLiteral("Введите тот же пароль ещё раз"), true},
    };
    for (const Case &c : cases) {
        // Adds the row's step, length and press to any failure below, including one raised inside
        // reach().
        SCOPED_TRACE(testing::Message() << int(c.step) << " " << c.length << " " << c.pressed);
        fresh();
        reach(c.step);
        const QString text(c.length, u'p');
        // On the confirmation step the new password is already "newpass12", so four letters p in
        // the second field never match it, and the press turns the hint red.
        if (c.step == Step::ResetConfirm)
            card->setConfirm(text);
        else
            card->setPassword(text);
        // A press can change the step, and the hint with it. The rows with a press stay where they
        // are: the empty and unequal inputs are refused, and the fake login() leaves the card on
        // the password step.
        if (c.pressed)
            card->next();
        EXPECT_EQ(card->passwordHint(), c.hint);
        EXPECT_EQ(card->passwordHintError(), c.error);
    }
}

// The minimum of eight applies to new passwords only. An empty one marks the attempt without
// calling the backend, while a single character is sent.
TEST_F(SignInCard, SignInSendsAnyNonEmptyPassword)
{
    reach(Step::Password);
    card->setPassword(QString());
    card->next();
    EXPECT_TRUE(card->passwordAttempted());
    EXPECT_TRUE(backend.calls.isEmpty());
    card->setPassword(QStringLiteral("1"));
    EXPECT_TRUE(card->canProceed());
    card->next();
    EXPECT_EQ(backend.calls, QStringList{QStringLiteral("login")});
}

TEST_F(SignInCard, ConfirmationNeedsEqualPasswordsAndTheTerms)
{
    reach(Step::ConfirmPassword);
    card->setConfirm(QStringLiteral("password2"));
    // The terms are accepted first, so the error that follows can only be about the unequal
    // passwords.
    card->setTermsAccepted(true);
    card->next();
    EXPECT_EQ(card->error(), QStringLiteral("Пароли не совпадают"));
    EXPECT_TRUE(card->confirmAttempted());
    card->setConfirm(QStringLiteral("password1"));
    // The error has to be gone once the view has reported the edit, without waiting for another
    // press.
    card->edited();
    EXPECT_TRUE(card->error().isEmpty());
    // The passwords now match, so only the missing consent holds the card back, and no request may
    // leave.
    card->setTermsAccepted(false);
    card->next();
    EXPECT_EQ(card->step(), Step::ConfirmPassword);
    EXPECT_TRUE(backend.calls.isEmpty());
    card->setTermsAccepted(true);
    EXPECT_TRUE(card->canProceed());
    card->next();
    EXPECT_EQ(backend.calls, QStringList{QStringLiteral("register:Anna|user@mail.ru|jpg|")});
}

// An existing account turns the registration into a sign-in, a bad tag leads back to the profile
// with the tag focused, and another failure stays on the confirmation with its error shown. The
// typed password survives all three.
TEST_F(SignInCard, RegistrationOutcomes)
{
    struct Case
    {
        bool exists;
        bool tagBad;
        QString error;
        Step step;
        QString focus;
        QString toast;
    };
    const Case cases[] = {
        {true, false, QString(), Step::Password, QStringLiteral("password"),
            QStringLiteral("У вас уже есть аккаунт — введите пароль")},
        {false, true, QStringLiteral("Тег занят"), Step::Profile, QStringLiteral("tag"), QString()},
        {false, false, QStringLiteral("Нет сети"), Step::ConfirmPassword, QString(), QString()},
    };
    for (const Case &c : cases) {
        fresh();
        backend.calls.clear();
        backend.toasts.clear();
        reach(Step::ConfirmPassword);
        // The at sign is dropped and the letters lowered, so the backend must see "anna_1".
        card->setTag(QStringLiteral("@Anna_1"));
        card->setConfirm(QStringLiteral("password1"));
        card->setTermsAccepted(true);
        backend.exists = c.exists;
        backend.tagBad = c.tagBad;
        // For an existing account the backend reports an error too, yet the row expects the card's
        // error to be empty: the toast takes its place.
        backend.registerError = c.exists ? QStringLiteral("exists") : c.error;
        // Attached after reach(), so it records only the focus requests that follow the failed
        // registration.
        QSignalSpy focus(card.get(), &AuthSignInState::focusRequested);
        card->next();
        frame();
        EXPECT_EQ(backend.calls.value(0), QStringLiteral("register:Anna|user@mail.ru|jpg|anna_1"));
        EXPECT_EQ(card->step(), c.step) << c.error.toStdString();
        EXPECT_EQ(card->error(), c.error);
        EXPECT_EQ(backend.toasts.value(0), c.toast);
        EXPECT_EQ(focus.isEmpty() ? QString() : focus.last().at(0).toString(), c.focus);
        EXPECT_EQ(card->profileAttempted(), c.tagBad);
        EXPECT_EQ(card->password(), QStringLiteral("password1"));
        if (c.exists) {
            EXPECT_EQ(card->loginModeValue(), QVariant(true));
            card->next(); // the typed password signs in
            EXPECT_TRUE(backend.calls.contains(QStringLiteral("login")));
        }
        // The backend is shared by the rows, so its answers go back to neutral before the next
        // card is walked through.
        backend.exists = backend.tagBad = false;
    }
}

// A refused request leaves the card on the password step. An accepted one opens the code step, and
// digits left from before, here "99", must be gone.
TEST_F(SignInCard, PasswordResetRequestNeedsAnAcceptedRequest)
{
    reach(Step::Password);
    backend.resetAccepted = false;
    card->startPasswordReset();
    EXPECT_EQ(backend.calls, QStringList{QStringLiteral("requestReset:user@mail.ru")});
    EXPECT_EQ(card->step(), Step::Password);
    backend.resetAccepted = true;
    card->setResetCode(QStringLiteral("99"));
    card->startPasswordReset();
    EXPECT_EQ(card->step(), Step::ResetCode);
    EXPECT_TRUE(card->resetCode().isEmpty());
}

// A spent code cannot be used again, so the card returns to the code step and empties it.
// Otherwise the card stays on the confirmation and keeps the code for another press.
TEST_F(SignInCard, PasswordResetOutcomes)
{
    for (const bool spent : {true, false}) {
        fresh();
        backend.calls.clear();
        reach(Step::ResetConfirm);
        card->setConfirm(QStringLiteral("newpass12"));
        backend.spent = spent;
        card->next();
        EXPECT_EQ(backend.calls.last(), QStringLiteral("confirmReset:123456|newpass12"));
        EXPECT_EQ(card->step(), spent ? Step::ResetCode : Step::ResetConfirm);
        EXPECT_EQ(card->resetCode().isEmpty(), spent);
        backend.spent = false;
    }
}

TEST_F(SignInCard, CodeStepAdvancesByItselfOncePerCompletion)
{
    reach(Step::ResetCode);
    card->setResetCode(QStringLiteral("12345"));
    frame();
    EXPECT_EQ(card->step(), Step::ResetCode);

    // A complete code entered while the backend is busy does not move the card, even after the
    // frame has passed.
    backend.isBusy = true;
    card->setResetCode(QStringLiteral("123456"));
    frame();
    EXPECT_EQ(card->step(), Step::ResetCode);
    backend.isBusy = false;

    // One complete code replaces another here, with no shorter text in between, and that must
    // still ask for the advance.
    card->setResetCode(QStringLiteral("654321"));
    card->setResetCode(QStringLiteral("111111")); // still one advance within the frame
    EXPECT_EQ(card->step(), Step::ResetCode);
    frame();
    EXPECT_EQ(card->step(), Step::ResetPassword);
    EXPECT_EQ(card->resetCode(), QStringLiteral("111111"));

    // A spent code brings the step back with the input emptied; the next six digits advance again.
    card->setPassword(QStringLiteral("newpass12"));
    card->next();
    card->setConfirm(QStringLiteral("newpass12"));
    // Set only for this one confirmation and cleared right after it, so that the next code counts
    // as a new one.
    backend.spent = true;
    card->next();
    backend.spent = false;
    ASSERT_EQ(card->step(), Step::ResetCode);
    card->setResetCode(QStringLiteral("222222"));
    frame();
    EXPECT_EQ(card->step(), Step::ResetPassword);
}

TEST_F(SignInCard, PastedCodeIsFilteredAndAdvances)
{
    reach(Step::ResetCode);
    // The input holds nine digits; letters, spaces and dashes are dropped and the first six digits
    // kept, giving "123456".
    card->setResetCode(QStringLiteral("Код: 123-456-789"));
    EXPECT_EQ(card->resetCode(), QStringLiteral("123456"));
    frame();
    EXPECT_EQ(card->step(), Step::ResetPassword);
}

// The sixth digit asks for an advance, but it is deleted before the frame. The callback must not
// act on a code that is no longer complete.
TEST_F(SignInCard, CodeEditedAwayBeforeTheFrameDoesNotAdvance)
{
    reach(Step::ResetCode);
    card->setResetCode(QStringLiteral("123456"));
    card->setResetCode(QStringLiteral("12345"));
    frame();
    EXPECT_EQ(card->step(), Step::ResetCode);
}

TEST_F(SignInCard, ResendEmptiesTheCodeAndFocusesIt)
{
    reach(Step::ResetCode);
    card->setResetCode(QStringLiteral("12"));
    // Created after reach(), whose last frame has run, so the single signal expected below belongs
    // to the resend.
    QSignalSpy focus(card.get(), &AuthSignInState::focusRequested);
    card->resendPasswordReset();
    frame();
    EXPECT_TRUE(card->resetCode().isEmpty());
    ASSERT_EQ(focus.size(), 1);
    EXPECT_EQ(focus.at(0).at(0).toString(), QStringLiteral("resetCode"));
}

// The QR step has no button action, so next() must do nothing there; continueWithEmail() is what
// leads to the address.
TEST_F(SignInCard, QrAndBackToEmail)
{
    reach(Step::Qr);
    EXPECT_FALSE(card->canProceed());
    card->next();
    EXPECT_EQ(card->step(), Step::Qr);
    card->continueWithEmail();
    EXPECT_EQ(card->step(), Step::Email);
}

TEST_F(SignInCard, ProfileNeedsANameAndAValidTag)
{
    // The tag is flagged while typing, the empty name only after the button.
    fresh();
    reach(Step::Profile);
    // Two characters are too short for a tag and three are enough. An empty tag is no error, since
    // the tag is optional.
    card->setTag(QStringLiteral("ab"));
    EXPECT_TRUE(card->tagError());
    EXPECT_FALSE(card->nameError());
    card->next();
    EXPECT_TRUE(card->nameError());
    card->setTag(QString());
    card->setName(QStringLiteral("Анна"));
    EXPECT_FALSE(card->tagError());
    EXPECT_FALSE(card->nameError());

    // The card is already on the profile; asking for registration again keeps it there, and the
    // second half goes on with the same card.
    reach(Step::Profile);
    // A name of spaces alone counts as empty, so the press is refused and marked as an attempt.
    card->setName(QStringLiteral("   "));
    card->next();
    EXPECT_TRUE(card->profileAttempted());
    card->setName(QStringLiteral("Anna"));
    card->setTag(QStringLiteral("ab"));
    EXPECT_FALSE(card->canProceed());
    card->setTag(QStringLiteral("abc"));
    card->next();
    EXPECT_EQ(card->step(), Step::Password);
    EXPECT_FALSE(card->profileAttempted());
}

// Three links are opened but two signals expected: a name that is neither "terms" nor "privacy" is
// dropped without a request.
TEST_F(SignInCard, ConsentLinksAskForTheirDocument)
{
    QSignalSpy legal(card.get(), &AuthSignInState::legalRequested);
    card->openLegalLink(QStringLiteral("terms"));
    card->openLegalLink(QStringLiteral("javascript:alert(1)"));
    card->openLegalLink(QStringLiteral("privacy"));
    ASSERT_EQ(legal.size(), 2);
    EXPECT_EQ(legal.at(0).at(0).toInt(), int(auth::LegalDoc::Terms));
    EXPECT_EQ(legal.at(1).at(0).toInt(), int(auth::LegalDoc::Privacy));
}

TEST_F(SignInCard, TestCodeIsCopiedOnlyWhenThereIsOne)
{
    card->copyTestCode();
    EXPECT_TRUE(backend.toasts.isEmpty());
    // The card was created before this code was set, so testCode() has to ask the backend at the
    // time of the call.
    backend.code = QStringLiteral("424242");
    EXPECT_EQ(card->testCode(), QStringLiteral("424242"));
    card->copyTestCode();
    EXPECT_EQ(backend.toasts, QStringList{QStringLiteral("Код скопирован")});
}

TEST_F(SignInCard, QrCardStates)
{
    using Card = AuthSignInState::QrCard;
    struct Case
    {
        QString token;
        QString status;
        Card card;
    };
    // Expiry wins whether or not there is a token. Otherwise a missing token means the code is
    // still being prepared, and with a token the status picks between showing the code and the
    // scanned state.
    const Case cases[] = {
        {QString(), QString(), Card::Preparing},
        {QString(), QStringLiteral("PENDING"), Card::Preparing},
        {QStringLiteral("t1"), QStringLiteral("PENDING"), Card::Code},
        {QStringLiteral("t1"), QStringLiteral("SCANNED"), Card::Scanned},
        {QStringLiteral("t1"), QStringLiteral("EXPIRED"), Card::Expired},
        {QString(), QStringLiteral("EXPIRED"), Card::Expired},
    };
    for (const Case &c : cases) {
        // One card serves all rows without being told of a change, so qrCard() must work from the
        // backend's current values.
        backend.token = c.token;
        backend.status = c.status;
        EXPECT_EQ(card->qrCard(), c.card) << c.token.toStdString() << " " << c.status.toStdString();
    }
}

TEST(SignInFrame, DesktopFromNineHundredSixtyPixels)
{
    EXPECT_FALSE(AuthSignInState::desktopFrame(959));
    // A fractional width is compared as it is; rounding 959.5 up to 960 would switch to the
    // desktop frame too early.
    EXPECT_FALSE(AuthSignInState::desktopFrame(959.5));
    EXPECT_TRUE(AuthSignInState::desktopFrame(960));
}

} // namespace
