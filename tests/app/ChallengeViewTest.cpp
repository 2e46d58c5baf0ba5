// The two challenge screens in a window: typed keys reach the controller's calls, the links act, and the
// screens fit every window size without a QML warning.
#include "../features/auth/FakeChallengeBackend.h"
#include "features/auth/SignInSession.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "support/QmlHarness.h"
#include "util/Clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Puts one challenge screen at a time into a real window, drives it with synthetic keys and
// clicks, and compares the calls a fake backend recorded with the expected ones. SetUp gives the
// engine's app environment and sign-in session their state, clock and backend, and load then
// creates the screen on that engine. A test fills the backend's fields before load, or changes
// them later and emits changed(). Every test ends by requiring that the engine gave no QML
// warning.
class ChallengeView : public ::testing::Test
{
protected:
    // Runs before any load, so bindings evaluated while the screen is being created already find
    // the app state, the manual clock and the fake backend.
    void SetUp() override
    {
        common::AppEnv::of(&engine)->setAppState(&appState);
        session = auth::SignInSession::of(&engine);
        session->setClock(&clock);
        session->setBackend(&backend);
    }

    // Can be called again within a test: the window is reused and the earlier screen is destroyed.
    // The size goes to both the window and the root item, because the root is not resized by the
    // window itself.
    void load(const char *file, QSize size)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Auth/qml/") + file));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The cast gives null for a root that is not a visual item, which the next check catches.
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root);
        window.resize(size);
        // This sets only the visual parent; the unique_ptr still owns the screen.
        root->setParentItem(window.contentItem());
        root->setSize(size);
        window.show();
        // Exposure and activation are both waited for, since key presses and active focus depend
        // on the window being the active one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle(); // the first frame focuses the code boxes
    }
    void settle()
    {
        clock.advance(0);
        QCoreApplication::processEvents();
    }
    // The press goes through the window at the item's centre, so the window decides which item
    // gets it, as with a real mouse. An item of 100×40 at (200, 300) is pressed at (250, 320).
    void click(const char *name)
    {
        QQuickItem *item = findItem(window.contentItem(), QLatin1String(name));
        ASSERT_TRUE(item) << name;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }
    // No target is named: the keys go to whichever item has the window's focus, so the code boxes
    // must hold it first.
    void keys(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(&window, *c);
    }
    QQuickItem *item(const char *name) { return findItem(window.contentItem(), QLatin1String(name)); }

    // Members are destroyed in reverse order, so the clock and the backend, whose addresses the
    // session was given, outlive the engine.
    util::ManualClock clock;
    authtest::FakeChallengeBackend backend;
    QQmlEngine engine;
    QmlWarnings warnings{engine};
    state::AppState appState{state::AppState::Ports{}};
    auth::SignInSession *session = nullptr;
    QQuickWindow window;
    // Declared last, so the screen is destroyed before the window that shows it and the engine
    // that created it.
    std::unique_ptr<QQuickItem> root;
};

TEST_F(ChallengeView, EmailCodeTypedSubmitsAndRetriesAfterAnError)
{
    backend.verifyError = QStringLiteral("Неверный код");
    backend.address = QStringLiteral("anna@mail.ru");
    load("EmailChallenge.qml", QSize(1180, 760));
    ASSERT_TRUE(session->challenge());
    EXPECT_EQ(session->challenge()->kind(), auth::ChallengeState::Kind::Email);
    EXPECT_TRUE(item("editableEmail")->isVisible());

    // The letter is dropped and the sixth digit submits by itself: "12x3456" becomes one call with
    // 123456, with no press on the button.
    keys("12x3456");
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.calls, QStringList{QStringLiteral("email:123456")});
    EXPECT_TRUE(findText(window.contentItem(), QStringLiteral("Неверный код")));

    // The refused code stays in the boxes. Backspace leaves 12345 and hides the error, and the 7
    // completes 123457, which is submitted as a second call.
    QTest::keyClick(&window, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_FALSE(item("challengeError")->isVisible());
    keys("7");
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.calls, (QStringList{QStringLiteral("email:123456"), QStringLiteral("email:123457")}));

    click("resendLink");
    click("backLink");
    // The first two calls are the submitted codes, so mid(2) leaves just what the two links did.
    EXPECT_EQ(backend.calls.mid(2), (QStringList{QStringLiteral("resend"), QStringLiteral("logout")}));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ChallengeView, TotpLinksDoNothingWhileBusy)
{
    load("TotpChallenge.qml", QSize(1180, 760));
    backend.isBusy = true;
    // The field is a plain member, so the screen learns of the change only through this signal.
    emit backend.changed();
    QCoreApplication::processEvents();
    click("cancelLink");
    click("challengeSubmit");
    EXPECT_EQ(backend.calls, QStringList{});

    backend.isBusy = false;
    emit backend.changed();
    keys("654321");
    QCoreApplication::processEvents();
    click("cancelLink");
    // Leaving busy makes both paths work again: the sixth digit submits, and the cancel link logs
    // out.
    EXPECT_EQ(backend.calls, (QStringList{QStringLiteral("totp:654321"), QStringLiteral("logout")}));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ChallengeView, ShortCodeFocusesTheBoxesAndTheTestCodeCopies)
{
    backend.address = QStringLiteral("anna@mail.ru");
    backend.code = QStringLiteral("482913");
    load("EmailChallenge.qml", QSize(1180, 760));
    QQuickItem *input = item("authCodeInput");
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->hasActiveFocus()); // the first frame gives the boxes the keyboard
    keys("12");
    // Taking the focus away first makes the later focus check prove that the press on the button
    // brought it back.
    root->forceActiveFocus(); // the focus leaves the boxes
    ASSERT_FALSE(input->hasActiveFocus());
    click("challengeSubmit");
    // Two digits are too few, so the button submits nothing and sends the user back to the boxes.
    EXPECT_TRUE(backend.calls.isEmpty());
    EXPECT_TRUE(input->hasActiveFocus());

    ASSERT_TRUE(item("testCodeHint")->isVisible());
    click("testCodeHint");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("482913"));
    EXPECT_EQ(backend.toasts, QStringList{QStringLiteral("Код скопирован")});
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ChallengeView, NewSignInWarnsAndBusyDimsTheButton)
{
    backend.fromLogin = true;
    backend.address = QStringLiteral("anna@mail.ru");
    load("EmailChallenge.qml", QSize(400, 700));
    EXPECT_TRUE(findText(window.contentItem(), QStringLiteral("Новый вход")));
    EXPECT_TRUE(findText(window.contentItem(), QStringLiteral("Код отправили на почту. Если это не вы")));
    EXPECT_FALSE(item("editableEmail")->isVisible());
    EXPECT_FALSE(item("testCodeHint")->isVisible()); // no code from the service: no card

    backend.isBusy = true;
    emit backend.changed();
    QQuickItem *submit = item("challengeSubmit");
    // Polled for up to 2 s, as the dimming and the spinner need not be complete in the frame after
    // the signal.
    EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(submit->opacity(), 0.6); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return item("buttonSpinner")->isVisible(); }, 2000));
    click("resendLink");
    click("backLink");
    EXPECT_TRUE(backend.calls.isEmpty());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The card fits the smallest window (940×620 less the 34 px title bar); narrow windows get the scrolling
// column with the icon tile instead.
TEST_F(ChallengeView, TotpFitsEveryWindow)
{
    // 719 is one pixel under the 720 limit used below, so it must give the narrow layout; 1180 and
    // 940 give the card.
    const QSize sizes[] = {{1180, 760}, {940, 586}, {719, 640}, {400, 640}};
    for (const QSize &size : sizes) {
        SCOPED_TRACE(size.width());
        load("TotpChallenge.qml", size);
        const bool wide = size.width() >= 720;
        QQuickItem *frame = item(wide ? "totpCard" : "totpCompact");
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->isVisible());
        const QRectF box = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(box));
        QQuickItem *tile = item("totpTile");
        // The tile may be absent or merely hidden in the wide layout; both count as not shown.
        EXPECT_EQ(tile != nullptr && tile->isVisible(), !wide);
        QQuickItem *submit = item("challengeSubmit");
        ASSERT_TRUE(submit);
        const QRectF button = submit->mapRectToScene(QRectF(0, 0, submit->width(), submit->height()));
        // The frame lies inside the window and the button inside the frame, so the button is
        // within the window at each size.
        EXPECT_TRUE(box.contains(button));
        EXPECT_EQ(submit->height(), wide ? 52 : 54);
    }
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

} // namespace
