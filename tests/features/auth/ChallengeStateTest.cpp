/*
 * Drives ChallengeState, which takes a typed code and sends it for checking, against a fake
 * backend and a clock moved by hand. Most tests set the fake's fields, build the state with
 * open(), act on it, and compare the recorded calls, signals and properties. The fake finishes
 * inside the call, so results are checked on the next line without an event loop. The typing test
 * builds its own backend and state per row, and the last test passes no backend.
 */
#include "features/auth/ChallengeState.h"
#include "FakeChallengeBackend.h"
#include "util/Clock.h"

#include <QSignalSpy>

#include <memory>

#include <gtest/gtest.h>

using auth::ChallengeState;
using Kind = ChallengeState::Kind;

namespace {

// The state keeps pointers to the clock and the backend, so it is declared last and destroyed
// first.
class Challenge : public ::testing::Test
{
protected:
    util::ManualClock clock;
    authtest::FakeChallengeBackend backend;
    std::unique_ptr<ChallengeState> screen;

    // A second open() builds the new state before the old one is destroyed. The backend stays the
    // same, so calls recorded earlier remain in it.
    void open(Kind kind) { screen = std::make_unique<ChallengeState>(kind, &backend, &clock); }
};

// Each row types a sequence of texts (as the code input reports them) and expects the calls sent.
struct TypingCase
{
    const char *name;
    Kind kind;
    QString verifyError;
    // Every entry is the whole text of the input after an edit, not the character added.
    QStringList typed;
    QStringList calls;
    QString codeAfter;
};

TEST_F(Challenge, TypingSubmitsACompleteCodeOnce)
{
    const QString wrong = QStringLiteral("Неверный код");
    // The code keeps digits and stops at six: " 12 34 56 " becomes "123456", "12a3b4" becomes
    // "1234", and "1234567" stays "123456". The last two rows type the same texts and differ in
    // the error: after a refusal "123457" is sent as a second call, while without one the code
    // changes but no second call goes out.
    const TypingCase cases[] = {
        {"sixth digit submits", Kind::Email, {}, {"1", "12", "123", "1234", "12345", "123456"}, {"email:123456"},
            "123456"},
        {"totp submits to its own call", Kind::Totp, {}, {"12345", "123456"}, {"totp:123456"}, "123456"},
        {"five digits send nothing", Kind::Totp, {}, {"12345"}, {}, "12345"},
        {"extra digits after a running submit do not submit again", Kind::Email, {}, {"123456", "1234567"},
            {"email:123456"}, "123456"},
        {"pasted code with spaces sends the digits", Kind::Email, {}, {" 12 34 56 "}, {"email:123456"}, "123456"},
        {"letters never enter", Kind::Totp, {}, {"12a3b4"}, {}, "1234"},
        {"after an error, completing again submits again", Kind::Email, wrong, {"123456", "12345", "123457"},
            {"email:123456", "email:123457"}, "123457"},
        {"without an error the same completion does not resubmit", Kind::Totp, {}, {"123456", "12345", "123457"},
            {"totp:123456"}, "123457"},
    };
    for (const TypingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new backend per row keeps one row's calls out of the next comparison. The state is
        // declared after it and so goes first.
        authtest::FakeChallengeBackend fresh;
        fresh.verifyError = c.verifyError;
        ChallengeState typed(c.kind, &fresh, &clock);
        for (const QString &text : c.typed)
            typed.setCode(text);
        EXPECT_EQ(fresh.calls, c.calls);
        EXPECT_EQ(typed.code(), c.codeAfter);
    }
}

TEST_F(Challenge, AnErrorShowsUntilTheNextEdit)
{
    backend.verifyError = QStringLiteral("Неверный код");
    open(Kind::Totp);
    QSignalSpy changed(screen.get(), &ChallengeState::changed);
    screen->setCode(QStringLiteral("123456"));
    EXPECT_EQ(screen->error(), QStringLiteral("Неверный код"));
    EXPECT_FALSE(screen->submitting());
    EXPECT_GT(changed.count(), 0);

    // Five digits send nothing, so the fake, which still has verifyError set, cannot bring the
    // error back.
    screen->setCode(QStringLiteral("12345"));
    EXPECT_EQ(screen->error(), QString());
}

TEST_F(Challenge, NothingRunsWhileBusy)
{
    backend.code = QStringLiteral("654321");
    open(Kind::Email);
    // Setting the field emits no signal, so the state has to ask the backend to learn that it is
    // busy.
    backend.isBusy = true;
    screen->setCode(QStringLiteral("123456"));
    screen->submit();
    screen->resend();
    screen->back();
    EXPECT_EQ(backend.calls, QStringList{});
    EXPECT_TRUE(screen->busy());

    // Once the controller is free the button sends the code typed meanwhile.
    backend.isBusy = false;
    // The code was complete while the backend was busy and was not sent, but it was kept, so an
    // explicit submit is enough.
    screen->submit();
    EXPECT_EQ(backend.calls, QStringList{QStringLiteral("email:123456")});
}

TEST_F(Challenge, ShortCodeAsksForFocusInsteadOfSending)
{
    open(Kind::Email);
    QSignalSpy focus(screen.get(), &ChallengeState::focusRequested);
    clock.advance(0); // the first frame focuses the boxes
    EXPECT_EQ(focus.count(), 1);
    screen->setCode(QStringLiteral("123"));
    screen->submit();
    // One request came from the first frame and one from the refused submit; typing "123" adds
    // none.
    EXPECT_EQ(focus.count(), 2);
    EXPECT_EQ(backend.calls, QStringList{});
}

TEST_F(Challenge, LinksResendAndSignOut)
{
    open(Kind::Email);
    screen->resend();
    screen->back();
    EXPECT_EQ(backend.calls, (QStringList{QStringLiteral("resend"), QStringLiteral("logout")}));

    // Drops "resend" and "logout" of the email screen, so the next comparison sees the Totp
    // screen's calls alone.
    backend.calls.clear();
    open(Kind::Totp);
    screen->resend(); // the authenticator code cannot be sent again
    screen->back();
    EXPECT_EQ(backend.calls, QStringList{QStringLiteral("logout")});
}

TEST_F(Challenge, ReadsTheControllersChallengeFields)
{
    backend.address = QStringLiteral("new@mail.ru");
    backend.fromLogin = true;
    open(Kind::Email);
    EXPECT_EQ(screen->email(), QStringLiteral("new@mail.ru"));
    EXPECT_TRUE(screen->newSignIn());
}

TEST_F(Challenge, TestCodeCopiesOnlyWhenPresent)
{
    open(Kind::Email);
    screen->copyTestCode();
    EXPECT_EQ(backend.toasts, QStringList{});
    backend.code = QStringLiteral("424242");
    screen->copyTestCode();
    EXPECT_EQ(backend.toasts, QStringList{QStringLiteral("Код скопирован")});
}

TEST(ChallengeWithoutBackend, StaysInert)
{
    util::ManualClock clock;
    // Six digits normally submit by themselves, so setCode also reaches the sending path here with
    // a null backend.
    ChallengeState screen(Kind::Email, nullptr, &clock);
    screen.setCode(QStringLiteral("123456"));
    screen.submit();
    screen.resend();
    screen.back();
    EXPECT_FALSE(screen.busy());
    EXPECT_EQ(screen.error(), QString());
}

} // namespace
