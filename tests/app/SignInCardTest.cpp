// The sign-in card in a window: every step shows without a QML warning, typing reaches the card's state,
// and the buttons drive it.
#include "features/auth/HintTypewriter.h"
#include "features/auth/MotionBeat.h"
#include "features/auth/MotionPhase.h"
#include "features/auth/SignInSession.h"
#include "features/auth/WavyUnderline.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "support/QmlHarness.h"
#include "util/Clock.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using auth::AuthSignInState;
using Step = AuthSignInState::Step;

namespace {

// Accepts every call at once.
class IdleBackend : public auth::SignInBackend
{
public:
    // The answers are fixed, so what the card shows depends on its own steps and not on a service;
    // only the error text can be set and cleared.
    bool busy() const override { return false; }
    QString error() const override { return m_error; }
    bool accountExists() const override { return false; }
    bool tagProblem() const override { return false; }
    bool resetCodeSpent() const override { return false; }
    void clearError() override { m_error.clear(); }
    void setError(const QString &text) override { m_error = text; }
    void showToast(const QString &) override { }
    // QCoro tasks run as soon as they are called and these never suspend, so each is already
    // finished when the card gets it back.
    QCoro::Task<void> login(QString, QString) override { co_return; }
    QCoro::Task<void> registerAccount(QString, QString, QString, QByteArray, QString, QString) override { co_return; }
    // Nothing here makes or checks a code, so the reset walk may enter whatever six digits it
    // likes.
    QCoro::Task<bool> requestPasswordReset(QString) override { co_return true; }
    QCoro::Task<bool> resendPasswordResetCode() override { co_return true; }
    QCoro::Task<void> confirmPasswordReset(QString, QString) override { co_return; }
    void cancelPasswordReset() override { }
    QCoro::Task<void> startQrLogin() override
    {
        // Counted so a test can tell one start from none or from a repeated one; the stops are
        // counted the same way.
        ++qrStarts;
        co_return;
    }
    void cancelQrLogin() override { ++qrStops; }
    int qrStarts = 0;
    int qrStops = 0;

private:
    QString m_error;
};

// Puts the real QML card in a bare window, with its session on a hand-moved clock and the idle
// backend. Time on the card passes only when a test advances the clock, while focus and window
// changes still go through the real event loop and have to be waited for.
class SignInCardView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The state, clock and backend go in before the QML is created, so the card's loading
        // pause already runs on the manual clock.
        common::AppEnv::of(&engine)->setAppState(&appState);
        session = auth::SignInSession::of(&engine);
        session->setClock(&clock);
        session->setBackend(&backend);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Auth/qml/AuthSignIn.qml")));
        // A QML error leaves the component not ready, and the message then names the cause. A
        // failed assertion in SetUp also keeps the test body from running.
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root);
        window.resize(1180, 760);
        // This sets the visual parent only: without it the card is not drawn, and `root` still
        // owns the item. A plain QQuickWindow does not size its content, hence the explicit size.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1180, 760));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    AuthSignInState *card() const { return session->card(); }
    // Passes no time on the clock, then lets Qt deliver its queued events. Call it after changing
    // the step and before looking for that step's fields.
    void settle()
    {
        clock.advance(0);
        QCoreApplication::processEvents();
    }
    void type(const char *field, const QString &text)
    {
        // Looks once, without waiting, so the step must have settled. A missing field fails the
        // test but leaves only this helper; the test body goes on.
        QQuickItem *item = findItem(window.contentItem(), QLatin1String(field));
        ASSERT_TRUE(item) << field;
        // Raises the field's signal by name instead of sending keys, so the field needs no focus.
        QMetaObject::invokeMethod(item, "edited", Q_ARG(QString, text));
    }

    // Members are destroyed in reverse order: the card goes before its window and engine, and the
    // clock and backend outlive the engine whose session points to them.
    util::ManualClock clock;
    IdleBackend backend;
    QQmlEngine engine;
    QmlWarnings warnings{engine};
    state::AppState appState{state::AppState::Ports{}};
    // Fetched through the engine in SetUp; not owned here.
    auth::SignInSession *session = nullptr;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

// One walk through one card: the QR screen and back, registration up to the confirmation, back to
// the e-mail, then a password reset. Each stretch starts from the state the last one left, so the
// order matters.
TEST_F(SignInCardView, EveryStepShowsWithoutWarnings)
{
    EXPECT_EQ(card()->step(), Step::Loading);
    clock.advance(AuthSignInState::kLoadingMs);
    settle();
    ASSERT_EQ(card()->step(), Step::Email);
    type("emailField", QStringLiteral(" Anna@Mail.RU "));
    EXPECT_EQ(card()->email(), QStringLiteral(" Anna@Mail.RU "));
    EXPECT_TRUE(card()->emailValid());
    card()->showQr();
    settle();
    EXPECT_TRUE(QTest::qWaitFor([this] { return backend.qrStarts == 1; }, 2000));
    EXPECT_EQ(backend.qrStops, 0);
    card()->continueWithEmail();
    settle();
    // Leaving the QR screen has to cancel the login begun there, exactly once.
    EXPECT_TRUE(QTest::qWaitFor([this] { return backend.qrStops == 1; }, 2000));
    card()->startRegisterFromEmail();
    settle();
    ASSERT_EQ(card()->step(), Step::Profile);
    EXPECT_EQ(card()->email(), QStringLiteral("anna@mail.ru"));
    type("nameField", QStringLiteral("Anna"));
    card()->next();
    settle();
    ASSERT_EQ(card()->step(), Step::Password);
    type("passwordField", QStringLiteral("password1"));
    EXPECT_EQ(card()->password(), QStringLiteral("password1"));
    card()->next();
    settle();
    ASSERT_EQ(card()->step(), Step::ConfirmPassword);
    // Both password steps name their field "passwordField"; a different text shows that it now
    // fills the confirmation. The mismatch does no harm, as the walk turns back here.
    type("passwordField", QStringLiteral("password2"));
    EXPECT_EQ(card()->confirm(), QStringLiteral("password2"));
    QQuickItem *terms = findItem(window.contentItem(), QStringLiteral("termsText"));
    ASSERT_TRUE(terms);
    EXPECT_TRUE(terms->isVisible());
    QSignalSpy legal(card(), &AuthSignInState::legalRequested);
    QMetaObject::invokeMethod(terms, "linkActivated", Q_ARG(QString, QStringLiteral("privacy")));
    EXPECT_EQ(legal.size(), 1);
    // From the confirmation to the password, to the profile, to the e-mail.
    card()->back();
    card()->back();
    card()->back();
    settle();
    ASSERT_EQ(card()->step(), Step::Email);
    // Without the registration link, the same address leads straight to the sign-in password,
    // where the reset is offered.
    card()->next();
    settle();
    ASSERT_EQ(card()->step(), Step::Password);
    EXPECT_TRUE(findText(window.contentItem(), QStringLiteral("Забыли пароль?")));
    card()->startPasswordReset();
    settle();
    ASSERT_EQ(card()->step(), Step::ResetCode);
    QQuickItem *code = findItem(window.contentItem(), QStringLiteral("authCodeInput"));
    ASSERT_TRUE(code);
    // Setting the property does not count as an edit, so the signal is raised by hand. The letter
    // is dropped, "12a3456" becoming "123456", and the sixth digit moves the card on without
    // next().
    code->setProperty("text", QStringLiteral("12a3456"));
    QMetaObject::invokeMethod(code, "textEdited");
    settle();
    ASSERT_EQ(card()->step(), Step::ResetPassword);
    EXPECT_EQ(card()->resetCode(), QStringLiteral("123456"));
    type("passwordField", QStringLiteral("newpass12"));
    card()->next();
    settle();
    ASSERT_EQ(card()->step(), Step::ResetConfirm);
    EXPECT_TRUE(findText(window.contentItem(), QStringLiteral("Сохранить пароль")));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// What moves on the card without end (the title's wave, the typed hint and its caret) moves on one beat, and
// only while the window is shown and has the focus: a window in the background, hidden or minimised keeps no
// timer of the card running.
TEST_F(SignInCardView, TheCardStandsStillWhileItsWindowIsAwayOrWithoutTheFocus)
{
    // Being exposed is not enough: the beat also needs the focus.
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The loading spinner turns on the beat while it shows, and not a beat longer.
    auto *loading = root->findChild<auth::MotionPhase *>();
    ASSERT_TRUE(loading);
    EXPECT_TRUE(loading->moving());
    const double turned = loading->progress();
    clock.advance(300);
    EXPECT_NE(loading->progress(), turned);
    clock.advance(AuthSignInState::kLoadingMs);
    settle();
    ASSERT_EQ(card()->step(), Step::Email);
    EXPECT_FALSE(loading->moving());
    // The cast gives null for a missing item as well as for a wrong type, so one assertion covers
    // both.
    auto *wave = qobject_cast<auth::WavyUnderline *>(findItem(window.contentItem(), QStringLiteral("wavyUnderline")));
    const QList<auth::HintTypewriter *> hints = root->findChildren<auth::HintTypewriter *>();
    ASSERT_TRUE(wave);
    ASSERT_FALSE(hints.isEmpty());
    auth::MotionBeat *beat = session->beat();
    const auto moving = [&] {
        bool all = wave->ticking() && beat->beating();
        for (auth::HintTypewriter *hint : hints)
            all = all && hint->moving();
        return all;
    };
    // Not the opposite of `moving`: when only some parts move, both are false, so a single part
    // left running is caught.
    const auto still = [&] {
        bool none = !wave->ticking() && !beat->beating();
        for (auth::HintTypewriter *hint : hints)
            none = none && !hint->moving();
        return none;
    };
    EXPECT_TRUE(moving());
    clock.advance(1000);
    EXPECT_FALSE(hints.first()->shownHint().isEmpty());

    // Another window takes the focus, then gives it back.
    QQuickWindow other;
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(still());
    // The flags alone could mislead, so the drawn values are compared too, across three seconds of
    // the card's clock.
    const QString stood = hints.first()->shownHint();
    const double waveStood = wave->progress();
    clock.advance(3000);
    EXPECT_EQ(hints.first()->shownHint(), stood);
    EXPECT_EQ(wave->progress(), waveStood);
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(moving());

    window.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.visibility() == QWindow::Minimized; }, 2000));
    EXPECT_TRUE(still());
    window.showNormal();
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(moving());
    window.hide();
    // Polled, since the hidden window offers no state of its own to wait for first.
    EXPECT_TRUE(QTest::qWaitFor(still, 2000));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The focused field's caret blinks on the card's beat (500 ms lit, 500 ms dark, lit again after a key), and
// only while the field has the focus in a window that has it.
TEST_F(SignInCardView, TheFieldCaretBlinksOnTheBeatOnlyWithTheFocus)
{
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    clock.advance(AuthSignInState::kLoadingMs);
    settle();
    ASSERT_EQ(card()->step(), Step::Email);
    auth::MotionPhase *blink = nullptr;
    // The caret's phase is recognised by its period, 500 ms lit plus 500 ms dark.
    for (auth::MotionPhase *phase : root->findChildren<auth::MotionPhase *>())
        blink = phase->periodMs() == 1000 ? phase : blink;
    ASSERT_TRUE(blink);
    EXPECT_FALSE(blink->moving());

    card()->continueWithEmail(); // focuses the address
    settle();
    QQuickItem *caret = findItem(window.contentItem(), QStringLiteral("fieldCaret")); // made with the focus
    ASSERT_TRUE(caret);
    ASSERT_TRUE(caret->isVisible());
    EXPECT_TRUE(blink->moving());
    const struct
    {
        // Added to the time already passed: 250, 650, 1150 and 1600 ms after the focus, which is
        // 250, 650, 150 and 600 within the period, so lit, dark, lit, dark.
        int advanceMs;
        bool lit;
    } blinks[] = {{250, true}, {400, false}, {500, true}, {450, false}}; // clear of the beat's phase
    for (const auto &step : blinks) {
        clock.advance(step.advanceMs);
        EXPECT_EQ(caret->isVisible(), step.lit) << step.advanceMs;
    }
    // Pressed in the dark half, so a visible caret proves that the key restarted the blink.
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_EQ(card()->email(), QStringLiteral("a"));
    EXPECT_TRUE(caret->isVisible());

    // Another window takes the focus: no caret, and nothing of it on the beat.
    QQuickWindow other;
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The key has just lit the caret and the clock has not moved since, so it is the lost focus
    // that hides it, not a dark half.
    EXPECT_FALSE(caret->isVisible());
    EXPECT_FALSE(blink->moving());
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(caret->isVisible());
    EXPECT_TRUE(blink->moving());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

} // namespace
