// The views every call screen shares, loaded from their module and driven like a user would: the control
// bar's layout and hover, the voice bars with and without motion, the main window's call strip and the
// incoming banner over a real application state.
#include "AppStateFixture.h"
#include "features/calls/CallPalette.h"
#include "support/QmlHarness.h"
#include "widgets/ViewEnv.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Holds one view in one window per test, on top of the application state of the base fixture. The
// engine and the palette are declared before the view, so they outlive it: the view is handed the
// palette as a plain pointer.
class CallViews : public AppStateTest
{
protected:
    QQmlEngine engine;
    QmlWarnings warnings{engine};
    calls::CallPalette palette;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> view;

    // The view goes first, then its window, and the application state last, because views are
    // bound to objects of that state. The warnings are read after the view is gone, so those
    // raised while it is torn down count too.
    void TearDown() override
    {
        view.reset();
        window.reset();
        EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
        AppStateTest::TearDown();
    }
    // Shows `qml` (a view of the calls module) in a window of its own.
    QQuickItem *show(const QByteArray &qml, QVariantMap props = {})
    {
        // The imports are put in front of the text, so a caller passes just the root object.
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Zelmor.Features.Calls\n" + qml, QUrl());
        // Set on every view, so each root object must have a callPalette property. A bare
        // Equalizer declares one in its own text for this.
        props.insert(QStringLiteral("callPalette"), QVariant::fromValue<QObject *>(&palette));
        // The view pointer owns the item. A root that is not a QQuickItem, or text that fails to
        // compile, leaves it null, and the tests check that after show().
        view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(props)));
        EXPECT_TRUE(view) << component.errorString().toStdString();
        if (!view)
            return nullptr;
        window = std::make_unique<QQuickWindow>();
        window->resize(900, 200);
        // Sets the visual parent only; ownership stays with the view pointer.
        view->setParentItem(window->contentItem());
        view->setWidth(900);
        window->show();
        // Mouse events and animations need a window that is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return view.get();
    }
    QQuickItem *item(const char *name) { return findItem(view.get(), QString::fromLatin1(name)); }
    // Gives c1 the name the strip's title shows, and leaves c2 without a name for the banner's
    // test.
    void loadChats()
    {
        backend.chats
            = {chat(QStringLiteral("c1"), QStringLiteral("u2")), chat(QStringLiteral("c2"), QStringLiteral("u3"))};
        backend.chats[0].name = QStringLiteral("Борис");
        backend.chats[1].name.clear();
        auto loading = app->chatList()->loadFromServer();
        // Runs the event loop once so that the pending load can go on; the task is not waited for.
        QCoreApplication::processEvents();
    }
};

// Sends the mouse over one button of each kind and clicks it. All three report a tap, but only the
// normal one changes colour under the pointer.
TEST_F(CallViews, TheBarPlacesButtonsAndADividerAndOnlyPlainButtonsAnswerHover)
{
    // The null entry stands for the divider, and each button is found by its key as pill_ plus the
    // key.
    show("CallControlsPill { entries: [{ key: 'mic', icon: 'M1 1h2', kind: 'normal' },"
         " { key: 'cam', icon: 'M1 1h2', kind: 'on' }, null,"
         " { key: 'hangup', icon: 'M1 1h2', kind: 'danger', rotation: 135 }] }");
    ASSERT_TRUE(view);
    QQuickItem *mic = item("pill_mic"), *cam = item("pill_cam"), *hangup = item("pill_hangup");
    ASSERT_TRUE(mic && cam && hangup);
    ASSERT_TRUE(item("pillDivider"));
    EXPECT_EQ(mic->width(), 40);
    EXPECT_EQ(hangup->width(), 56);
    // the divider sits between the camera and the hang-up button
    const QPointF dividerAt = item("pillDivider")->mapToScene(QPointF());
    EXPECT_GT(dividerAt.x(), cam->mapToScene(QPointF()).x());
    EXPECT_LT(dividerAt.x(), hangup->mapToScene(QPointF()).x());

    // The signal is declared in QML and has no C++ member pointer, so the spy takes it by its text
    // signature.
    QSignalSpy tapped(view.get(), SIGNAL(tapped(QString)));
    const struct
    {
        QQuickItem *button;
        bool answersHover;
    } cases[] = {{mic, true}, {cam, false}, {hangup, false}};
    for (const auto &c : cases) {
        // Parks the pointer near the bottom left corner and waits for the hover to end, so the
        // colour taken next is the one at rest. Without this the button of the previous round
        // could still be hovered.
        QTest::mouseMove(window.get(), QPoint(5, 190));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.button->property("hovered").toBool(); }, 5000));
        const QColor before = c.button->property("color").value<QColor>();
        const QPoint centre = c.button->mapToScene(QPointF(c.button->width() / 2, 20)).toPoint();
        QTest::mouseMove(window.get(), centre);
        QTest::qWait(200); // past the colour animation
        // Compares two booleans: whether the colour changed, and whether it should have.
        EXPECT_EQ(c.button->property("color").value<QColor>() != before, c.answersHover)
            << c.button->objectName().toStdString();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    }
    ASSERT_EQ(tapped.size(), 3);
    // Taps come in the order of the cases, so index 2 is the hang-up button.
    EXPECT_EQ(tapped[2][0].toString(), QStringLiteral("hangup"));
}

// Still bars rest at half the bar height: 12 / 2 = 6.
TEST_F(CallViews, VoiceBarsMoveOnlyWhileActiveAndMotionIsAllowed)
{
    show("Equalizer { property var callPalette; active: true; barHeight: 12 }");
    ASSERT_TRUE(view);
    const auto heights = [&] {
        QList<qreal> h;
        for (const char *name : {"bar0", "bar1", "bar2"})
            h << item(name)->height();
        return h;
    };
    // Looks for a moment when the first and the last bar differ, as no exact height can be
    // expected from a running animation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return heights()[0] != heights()[2]; }, 2000)) << "the bars never danced";

    widgets::ViewEnv *env = widgets::ViewEnv::of(&engine);
    // Active stays true here, so the reduced motion setting alone has to bring the bars to rest.
    env->setReduceMotion(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return heights() == QList<qreal>{6, 6, 6}; }, 5000)) << "still bars";
    env->setReduceMotion(false);
    // Motion is allowed again first, which leaves the inactive state as the only reason to be
    // still.
    view->setProperty("active", false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return heights() == QList<qreal>{6, 6, 6}; }, 5000)) << "still bars";
}

// Walks one call through its phases. The strip needs both a call that has not ended and a
// minimised call window, so each condition is tried without the other.
TEST_F(CallViews, TheStripShowsOnlyAMinimisedRunningCall)
{
    loadChats();
    state::CallSignals *calls = app->calls();
    show("CallStrip {}", {{QStringLiteral("calls"), QVariant::fromValue<QObject *>(calls)}});
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isVisible()) << "no call";

    model::CallState call;
    call.chatId = QStringLiteral("c1");
    call.phase = QStringLiteral("outgoing");
    calls->setCall(call);
    EXPECT_FALSE(view->isVisible()) << "the call window is not minimised";
    calls->minimizeCallOverlay();
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->height(), 36);
    EXPECT_EQ(item("callStripTitle")->property("text").toString(), QStringLiteral("Борис · Вызов…"));

    call.phase = QStringLiteral("active");
    call.participants = {model::Participant{QStringLiteral("u2"), QStringLiteral("Борис"), true, true}};
    calls->setCall(call);
    calls->minimizeCallOverlay();
    EXPECT_TRUE(calls->callSpeaking());
    // Only the start of the timer is compared, which leaves the last digit of the seconds free:
    // anything from 00:00 to 00:09 passes.
    EXPECT_TRUE(item("callStripTitle")->property("text").toString().startsWith(QStringLiteral("Борис · 00:0")));

    call.phase = QStringLiteral("ended");
    calls->setCall(call);
    EXPECT_FALSE(view->isVisible()) << "an ended call";
    // Hidden also means no height, so the strip takes no room in the main window.
    EXPECT_EQ(view->height(), 0);
}

// Rings from c2, the chat whose name loadChats() clears, so both the initials and the title fall
// back to their general texts.
TEST_F(CallViews, TheBannerAnswersTheRingAndShowsAQuestionMarkForANamelessCaller)
{
    loadChats();
    state::CallSignals *calls = app->calls();
    show("IncomingCallOverlay {}", {{QStringLiteral("calls"), QVariant::fromValue<QObject *>(calls)}});
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isVisible());

    calls->onRemoteRing(QStringLiteral("c2"), QStringLiteral("ring"), QStringLiteral("video"), QString(), QString());
    ASSERT_TRUE(calls->showIncomingOverlay());
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(item("incomingBannerInitials")->property("text").toString(), QStringLiteral("?"));
    EXPECT_EQ(item("incomingBannerTitle")->property("text").toString(), QStringLiteral("Входящий звонок"));

    QQuickItem *decline = item("incomingBanner_decline");
    ASSERT_TRUE(decline);
    // The point lies 22 pixels in from the button's top left corner. Scene coordinates serve as
    // window coordinates because the view hangs on the window's content item.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, decline->mapToScene(QPointF(22, 22)).toPoint());
    // Declining ends the ringing in the state, and the banner follows without another call from
    // the test.
    EXPECT_FALSE(calls->ringing());
    EXPECT_FALSE(view->isVisible());
}

} // namespace
