// A fast wheel spin in a real window on an X display, drawn with OpenGL and with the software scene graph (a
// second app process each, on an Xvfb of the test's own): the message list and the chat list scroll as far under
// both, for a mouse wheel's notches and for a touchpad's pixel steps. The software renderer draws fewer frames a
// second; how far a spin goes must follow the wheel, not the frames.
#include "AppPeer.h"
#include "LocalAppHarness.h"
#include "state/AppState.h"
#include "state/navigation/NavigationState.h"

#include "support/XvfbDisplay.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>

using namespace apptest;

namespace {

constexpr auto kPeerFilter = "WheelScrollPeer.DISABLED_Serve";

// The wheel as the window system hands it over: a mouse's notches of 120 without pixels, or a touchpad's
// gesture, its pixel steps between a begin and an end.
struct Spin
{
    bool touchpad = false;
    int events = 0;
    int intervalMs = 0;
    int step = 0; // angle units for a mouse, pixels for a touchpad; positive scrolls towards the list's start
};

Spin spinOf(const QString &kind, bool towardsStart)
{
    const int sign = towardsStart ? 1 : -1;
    if (kind == QLatin1String("touchpad"))
        return {true, 24, 8, sign * 28};
    return {false, 10, 14, sign * 120};
}

// One event of the spin, stamped with the time the device gave it: a window busy drawing takes it later, as
// the window system queues it meanwhile, but its time stays the device's.
void sendWheel(QQuickWindow *window, QQuickItem *list, const Spin &spin, quint64 timestamp, Qt::ScrollPhase phase)
{
    const QPointF local = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    const QPoint pixels = spin.touchpad && phase == Qt::ScrollUpdate ? QPoint(0, spin.step) : QPoint();
    const QPoint angle = spin.touchpad ? pixels * 4 : QPoint(0, spin.step);
    QWheelEvent event(local, window->mapToGlobal(local), pixels, angle, Qt::NoButton, Qt::NoModifier,
        spin.touchpad ? phase : Qt::NoScrollPhase, false,
        spin.touchpad ? Qt::MouseEventSynthesizedBySystem : Qt::MouseEventNotSynthesized,
        QPointingDevice::primaryPointingDevice());
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(window, &event);
}

// How far the list moved for one spin from where it rests, once it has come to rest again; -1 when it reached an
// end (the spin then says nothing of its distance).
int spinDistance(LocalApp &app, const QString &listName, const QString &kind)
{
    QQuickItem *list = app.find(listName, 10000);
    if (!list)
        return -1;
    const bool fromEnd = listName == QLatin1String("messageList");
    QMetaObject::invokeMethod(list, fromEnd ? "positionViewAtEnd" : "positionViewAtBeginning");
    QTest::qWait(400);
    const auto y = [&] { return list->property("contentY").toDouble(); };
    const double start = y();
    const Spin spin = spinOf(kind, fromEnd);
    QElapsedTimer clock;
    clock.start();
    const quint64 base = quint64(QDateTime::currentMSecsSinceEpoch() % 100000000);
    // The events in the device's rhythm: each goes once its time has come, later when the window was drawing.
    const auto at = [&](int i, Qt::ScrollPhase phase) {
        const qint64 due = qint64(i) * spin.intervalMs;
        if (clock.elapsed() < due)
            QTest::qWait(int(due - clock.elapsed()));
        else
            QCoreApplication::processEvents();
        sendWheel(app.window(), list, spin, base + quint64(due), phase);
    };
    int i = 0;
    if (spin.touchpad)
        at(i++, Qt::ScrollBegin);
    for (int n = 0; n < spin.events; ++n)
        at(i++, Qt::ScrollUpdate);
    if (spin.touchpad)
        at(i++, Qt::ScrollEnd);
    // At rest: not moving, and the position held for a while.
    double last = y();
    int still = 0;
    (void)QTest::qWaitFor(
        [&] {
            const double now = y();
            still = now == last && !list->property("moving").toBool() ? still + 1 : 0;
            last = now;
            return still >= 20;
        },
        15000);
    if (list->property(fromEnd ? "atYBeginning" : "atYEnd").toBool())
        return -1;
    return int(std::lround(std::abs(y() - start)));
}

// The window of a peer. Commands, one answer line each:
//   api                      the scene graph the window draws with         -> opengl | software | other
//   open <chat>              opens the chat, its rows shown                -> ready | failed
//   spin <list> <kind>       a spin of `kind` (mouse | touchpad) on the list -> <pixels> | -1
void servePeer()
{
    const std::unique_ptr<LocalApp> peer = peerAppInChat(kAnnaBorisChat);
    if (!peer)
        return;
    LocalApp &app = *peer;
    servePeerVerbs([&](const QString &verb, const QString &arg) {
        if (verb == QLatin1String("api")) {
            peerSay(peerSceneGraph(app.window()));
        } else if (verb == QLatin1String("open")) {
            // The peer came up in this chat: its row may be out of sight by now, so it is clicked only when
            // another chat is open.
            const bool open = app.appState().nav()->active() == arg || app.openChat(arg, 30000);
            QQuickItem *list = open ? app.find(QStringLiteral("messageList"), 10000) : nullptr;
            // The whole history loaded, so a spin never waits at the end of a page.
            for (int rows = -1; list && rows != list->property("count").toInt();) {
                rows = list->property("count").toInt();
                QMetaObject::invokeMethod(list, "positionViewAtBeginning");
                QTest::qWait(1000);
            }
            peerSay(list ? "ready" : "failed");
        } else if (verb == QLatin1String("spin")) {
            peerSay(std::to_string(spinDistance(app, arg.section(u' ', 0, 0), arg.section(u' ', 1))));
        } else {
            peerSay("failed unknown");
        }
    });
}

} // namespace

TEST(WheelScrollPeer, DISABLED_Serve)
{
    servePeer();
}

TEST(WheelScrollLocal, AFastSpinScrollsTheListsAsFarUnderTheSoftwareRendererAsUnderOpenGL)
{
    if (!testsupport::XvfbDisplay::available())
        GTEST_SKIP() << "Xvfb is not installed";
    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.start({QStringLiteral("1280x800x24")}));
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto anna = service.client(kAnna);
    ASSERT_TRUE(anna);
    // A chat list of many rows and a chat of many pages, longer than any spin goes.
    QString chat;
    for (int i = 0; i < 150; ++i) {
        const auto group = QCoro::waitFor(anna->client->admin().createGroup(
            QStringLiteral("Группа %1").arg(i + 1), QString(), {QStringLiteral("u2")}, QStringLiteral("group")));
        ASSERT_TRUE(group.ok());
        chat = group.value->id;
    }
    for (int i = 0; i < 240; ++i)
        ASSERT_TRUE(anna->send(chat, QStringLiteral("Строка %1").arg(i + 1)));

    const auto startPeer = [&](Peer &peer, const QString &sceneGraph) {
        peer.env.insert(QStringLiteral("DISPLAY"), display.name());
        peer.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (sceneGraph == QLatin1String("software"))
            peer.env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        else {
            // This process's scene settings named the software renderer for itself (no GPU here).
            peer.env.remove(QStringLiteral("QT_QUICK_BACKEND"));
            peer.env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
        }
        if (!peer.start(service, kAnna, kPeerFilter, 60000))
            return QStringLiteral("no start: ") + peer.why();
        const QString api = peer.ask(QStringLiteral("api"), 10000);
        if (api != sceneGraph)
            return api;
        return peer.ask(QStringLiteral("open ") + chat, 60000);
    };
    Peer software;
    ASSERT_EQ(startPeer(software, QStringLiteral("software")).toStdString(), "ready");
    Peer opengl;
    const QString openglStart = startPeer(opengl, QStringLiteral("opengl"));
    if (openglStart == QLatin1String("software") || openglStart == QLatin1String("other"))
        GTEST_SKIP() << "the display gives no OpenGL";
    ASSERT_EQ(openglStart.toStdString(), "ready");

    for (const char *list : {"messageList", "chatList"}) {
        for (const char *kind : {"mouse", "touchpad"}) {
            const QString spin = QStringLiteral("spin %1 %2").arg(QLatin1String(list), QLatin1String(kind));
            const int soft = software.ask(spin, 30000).toInt();
            const int gl = opengl.ask(spin, 30000).toInt();
            const std::string measured = std::string(list) + " " + kind + ": software " + std::to_string(soft)
                + " px, OpenGL " + std::to_string(gl) + " px";
            std::cout << measured << std::endl;
            SCOPED_TRACE(measured);
            ASSERT_GT(soft, 0) << "the spin reached the list's end or did not scroll";
            ASSERT_GT(gl, 0) << "the spin reached the list's end or did not scroll";
            EXPECT_LT(std::abs(soft - gl), std::max(soft, gl) / 8);
        }
    }
}
