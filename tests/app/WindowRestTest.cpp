// A window hands back what it can make again once it rests after drawing a while, and draws the same after.
#include "app/windows/WindowRest.h"

#include <QJSValue>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A bar that slides while `running` is set, and a caret-like square that blinks every `blinkMs` (0: never).
const char *kScene = R"(
import QtQuick
Rectangle {
    id: root
    width: 240; height: 120; color: "#202028"
    property bool running: false
    property int blinkMs: 0
    Rectangle {
        id: bar; y: 20; width: 40; height: 20; color: "#e0a030"
        NumberAnimation on x { from: 0; to: 180; duration: 400; loops: Animation.Infinite; running: root.running }
    }
    Text { x: 10; y: 60; text: "Отдых окна"; color: "white"; font.pixelSize: 16 }
    Rectangle {
        id: caret; x: 200; y: 60; width: 2; height: 20; color: "white"
        visible: true
    }
    Timer {
        interval: Math.max(1, root.blinkMs); repeat: true; running: root.blinkMs > 0
        onTriggered: caret.visible = !caret.visible
    }
}
)";

// Checks when a WindowRest releases a window's resources, using a real QQuickView whose scene can
// slide a bar or blink a caret. Each test waits until the window is exposed, attaches a
// WindowRest, switches the drawing on and off through root properties, and reads the outcome from
// the released signal and the releases() count. Everything runs in real time, so the waits are
// chosen to fit the periods and the gap of the Timing in use.
struct Window
{
    Window()
    {
        view.setColor(Qt::black);
        QQmlComponent component(view.engine());
        component.setData(kScene, QUrl(QStringLiteral("qrc:/WindowRestTest.qml")));
        view.setContent(QUrl(), &component, component.create());
        view.show();
    }
    QQuickItem *root() const { return view.rootObject(); }
    QQuickView view;
};

} // namespace

// Short values keep the tests to a few seconds: 700 ms of sliding spans at least two 250 ms
// periods, and the 2500 ms gap outlasts the 300 + 600 ms that the second test spends inside it.
const app::WindowRest::Timing kQuick{.periodMs = 250, .restFrames = 2, .busyFrames = 10, .minGapMs = 2500};

TEST(WindowRest, AtRestTheGarbageGoesAndTheWindowDrawsTheSame)
{
    Window window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.view));
    app::WindowRest rest(window.view, *window.view.engine(), kQuick);
    QSignalSpy released(&rest, &app::WindowRest::released);
    // An object only the script heap owns, with nothing holding it any more: garbage.
    auto *garbage = new QObject;
    QQmlEngine::setObjectOwnership(garbage, QQmlEngine::JavaScriptOwnership);
    QJSValue wrapper = window.view.engine()->newQObject(garbage);
    // Drops the last script reference, so the next garbage collection may take the object.
    wrapper = QJSValue();
    QPointer<QObject> watched(garbage);

    window.root()->setProperty("running", true);
    QTest::qWait(700);
    EXPECT_EQ(rest.releases(), 0) << "released while drawing";
    EXPECT_TRUE(rest.releaseDue());
    window.root()->setProperty("running", false);
    QTest::qWait(100);
    // Taken after the bar has stopped but before the release, as the reference for the comparison
    // at the end.
    const QImage before = window.view.grabWindow();
    ASSERT_TRUE(released.wait(3000));
    EXPECT_EQ(rest.releases(), 1);
    EXPECT_FALSE(rest.releaseDue());
    // The script engine disposes of a collected QObject through deleteLater, so the pending
    // deletion is carried out here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "the garbage outlived the release";
    // Forces a new frame, so the picture compared is one drawn after the release.
    window.view.update();
    QTest::qWait(100);
    EXPECT_EQ(window.view.grabWindow(), before);
}

TEST(WindowRest, ABusySpellInsideTheGapReleasesOnceTheGapHasPassed)
{
    Window window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.view));
    app::WindowRest rest(window.view, *window.view.engine(), kQuick);
    QSignalSpy released(&rest, &app::WindowRest::released);
    window.root()->setProperty("running", true);
    QTest::qWait(500);
    window.root()->setProperty("running", false);
    ASSERT_TRUE(released.wait(3000));

    // Busy again at once; the release waits for the gap, then comes although nothing is drawn by then.
    window.root()->setProperty("running", true);
    QTest::qWait(300);
    window.root()->setProperty("running", false);
    QTest::qWait(600);
    // About 900 ms have passed since the first release, well short of 2500 ms; the wait below
    // covers the remaining 1600 ms or so.
    EXPECT_EQ(rest.releases(), 1) << "a second release inside the gap";
    ASSERT_TRUE(released.wait(3000));
    EXPECT_EQ(rest.releases(), 2);
    QTest::qWait(800);
    EXPECT_EQ(rest.releases(), 2) << "released again with nothing drawn";
}

TEST(WindowRest, AfterTheReleaseOfItsOpeningABlinkingCaretIsRestAndReleasesNothing)
{
    Window window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.view));
    // No minimum gap here, so only the frame counts can hold back a second release.
    app::WindowRest rest(window.view, *window.view.engine(),
        app::WindowRest::Timing{.periodMs = 1000, .restFrames = 2, .busyFrames = 10, .minGapMs = 0});
    QSignalSpy released(&rest, &app::WindowRest::released);
    // A change every 500 ms makes about two frames in a 1000 ms period, which is within restFrames
    // = 2.
    window.root()->setProperty("blinkMs", 500);
    ASSERT_TRUE(released.wait(3000)) << "the new window's views were never released after loading";
    // Covers four whole periods of blinking, none of which may count as busy.
    QTest::qWait(4200);
    EXPECT_EQ(rest.releases(), 1);
}
