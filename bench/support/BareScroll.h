#pragma once

// The floor a window benchmark's frames are read against: a bare Qt Quick window of the same size whose list of
// plain rows (a rectangle and a line of text each) scrolls the same steps the same way, in the same process and
// run. Under Xvfb with software GL most of a frame is the rasteriser's, whose speed follows the machine's load;
// a figure beside this one shows what the app adds.

#include "support/FrameFigures.h"
#include "support/FrameLoop.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRectF>
#include <QSize>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace benchfig {

struct BareFigures
{
    double p50 = 0;
    double p99 = 0;
};

// The bare list of plain rows in a window of `size`, over `area` of it (the whole window when empty), shown
// and at rest; null when it did not load.
inline QQuickItem *bareList(QQuickView &view, QQmlComponent &component, QSize size, QRectF area)
{
    view.resize(size);
    view.setColor(QColor(0x0B, 0x0A, 0x12));
    component.setData(R"(
import QtQuick
Item {
    property alias list: list
    ListView {
        id: list
        anchors.fill: parent
        model: 20000
        delegate: Rectangle {
            required property int index
            width: ListView.view.width
            height: 64
            color: index % 2 ? "#15141D" : "#1B1A24"
            Text { x: 16; y: 22; text: "Строка номер " + index; color: "#F4F1FF"; font.pixelSize: 14 }
        }
    }
}
)",
        QUrl(QStringLiteral("bare-scroll.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root)
        return nullptr;
    view.setContent(QUrl(), &component, root);
    // A list beside other things clips to its own part, as the app's lists do.
    root->setClip(!area.isEmpty());
    if (area.isEmpty())
        area = QRectF(QPointF(), QSizeF(size));
    root->setPosition(area.topLeft());
    root->setSize(area.size());
    view.show();
    (void)settle(view, 200, 3000);
    return root->property("list").value<QQuickItem *>();
}

// Scrolls the bare list `frames` frames of `step` px (negative: upwards from its end), one frame a step.
inline BareFigures bareScroll(QSize size, double step, int frames, QRectF area = {})
{
    QQuickView view;
    QQmlComponent component(view.engine());
    QQuickItem *list = bareList(view, component, size, area);
    if (!list)
        return {};
    if (step < 0)
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
    (void)settle(view, 200, 3000);

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> swaps;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swaps.push_back(clock.nsecsElapsed()); });
    for (int i = 0; i < frames; ++i) {
        list->setProperty("contentY", list->property("contentY").toReal() + step);
        const size_t before = swaps.size();
        (void)waitFor([&] { return swaps.size() > before; }, 1000);
    }
    std::vector<double> intervals;
    for (size_t i = 1; i < swaps.size(); ++i)
        intervals.push_back(double(swaps[i] - swaps[i - 1]) / 1e6);
    return {percentile(intervals, 0.5), percentile(intervals, 0.99)};
}

// One fast flick of a list, turned round at either end: `direction` keeps the way it goes between flicks.
inline void flickOn(QObject *list, double &direction)
{
    if (list->property("atYEnd").toBool())
        direction = 1;
    else if (list->property("atYBeginning").toBool())
        direction = -1;
    QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, direction * 8000));
}

// Flicks the bare list as hard as a trackpad throws it (8,000 px/s), again each time it stops, down and up from
// either end, for `ms`; each frame's time from its animation step to its swap, as the chat list's are taken.
inline BareFigures bareFlick(QSize size, QRectF area, int ms)
{
    QQuickView view;
    QQmlComponent component(view.engine());
    QQuickItem *list = bareList(view, component, size, area);
    if (!list)
        return {};
    list->setProperty("maximumFlickVelocity", 8000);
    QElapsedTimer clock;
    clock.start();
    qint64 frameStart = -1;
    std::vector<double> work;
    QObject::connect(&view, &QQuickWindow::afterAnimating, &view, [&] { frameStart = clock.nsecsElapsed(); });
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (frameStart >= 0)
            work.push_back(double(clock.nsecsElapsed() - frameStart) / 1e6);
        frameStart = -1;
    });
    double direction = -1;
    auto flickAgain = [&] { flickOn(list, direction); };
    QTimer flicker;
    flicker.setInterval(16);
    QObject::connect(&flicker, &QTimer::timeout, &view, [&] {
        if (!list->property("flicking").toBool())
            flickAgain();
    });
    flickAgain();
    flicker.start();
    spinFor(ms);
    flicker.stop();
    return {percentile(work, 0.5), percentile(work, 0.99)};
}

// A bare window's colour blend: the whole window and a column of text lines change colour every frame for a
// second, `rounds` times; each frame's time from its update request to its swap (as FrameClock takes it).
inline BareFigures bareBlend(QSize size, int rounds)
{
    QQuickView view;
    view.resize(size);
    QQmlComponent component(view.engine());
    component.setData(R"(
import QtQuick
Rectangle {
    id: root
    property bool dark: true
    color: dark ? "#0B0A12" : "#F4F5F8"
    Behavior on color { ColorAnimation { duration: 1000 } }
    Column {
        x: 16
        y: 16
        spacing: 12
        Repeater {
            model: Math.max(1, Math.round(24 * root.height / 760)) // a column of text down the window
            Text {
                required property int index
                text: "Строка номер " + index + ": цвет меняется вместе с темой"
                color: root.dark ? "#F4F1FF" : "#12101A"
                font.pixelSize: 14
                Behavior on color { ColorAnimation { duration: 1000 } }
            }
        }
    }
}
)",
        QUrl(QStringLiteral("bare-blend.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root)
        return {};
    view.setContent(QUrl(), &component, root);
    root->setSize(QSizeF(size));
    FrameClock frames(view);
    view.show();
    (void)settle(view, 200, 3000);
    std::vector<double> work;
    for (int round = 0; round < rounds; ++round) {
        frames.clear();
        root->setProperty("dark", !root->property("dark").toBool());
        spinFor(1100);
        work.insert(work.end(), frames.work.begin(), frames.work.end());
        spinFor(200);
    }
    return {percentile(work, 0.5), percentile(work, 0.99)};
}

// A bare window's page flight: a page of text lines slides in over another from the right edge in `ms`, and
// back, `rounds` times; each frame's time as FrameClock takes it.
inline BareFigures bareSlide(QSize size, int ms, int rounds)
{
    QQuickView view;
    view.resize(size);
    QQmlComponent component(view.engine());
    component.setData(R"(
import QtQuick
Rectangle {
    id: root
    property bool open: false
    property int ms: 280
    color: "#0B0A12"
    component Page: Column {
        x: 16
        y: 16
        spacing: 12
        Repeater {
            model: 30
            Text {
                required property int index
                text: "Строка номер " + index
                color: "#F4F1FF"
                font.pixelSize: 14
            }
        }
    }
    Page {}
    Rectangle {
        x: root.open ? 0 : root.width
        width: root.width
        height: root.height
        color: "#15141D"
        Behavior on x { NumberAnimation { duration: root.ms } }
        Page {}
    }
}
)",
        QUrl(QStringLiteral("bare-slide.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root)
        return {};
    root->setProperty("ms", ms);
    view.setContent(QUrl(), &component, root);
    root->setSize(QSizeF(size));
    FrameClock frames(view);
    view.show();
    (void)settle(view, 200, 3000);
    std::vector<double> work;
    for (int round = 0; round < 2 * rounds; ++round) {
        frames.clear();
        root->setProperty("open", !root->property("open").toBool());
        spinFor(ms + 150);
        work.insert(work.end(), frames.work.begin(), frames.work.end());
    }
    return {percentile(work, 0.5), percentile(work, 0.99)};
}

inline void printBare(const char *what, const BareFigures &bare)
{
    std::printf("  bare window beside (%s): p50 %.1f ms, p99 %.1f ms\n", what, bare.p50, bare.p99);
}

} // namespace benchfig
