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
#include <QSize>

#include <cstdio>
#include <memory>
#include <vector>

namespace benchfig {

struct BareFigures
{
    double p50 = 0;
    double p99 = 0;
};

// Scrolls the bare list `frames` frames of `step` px (negative: upwards from its end), one frame a step.
inline BareFigures bareScroll(QSize size, double step, int frames)
{
    QQuickView view;
    view.resize(size);
    view.setColor(QColor(0x0B, 0x0A, 0x12));
    QQmlComponent component(view.engine());
    component.setData(R"(
import QtQuick
ListView {
    model: 20000
    delegate: Rectangle {
        required property int index
        width: ListView.view.width
        height: 64
        color: index % 2 ? "#15141D" : "#1B1A24"
        Text { x: 16; y: 22; text: "Строка номер " + index; color: "#F4F1FF"; font.pixelSize: 14 }
    }
}
)",
        QUrl(QStringLiteral("bare-scroll.qml")));
    auto *list = qobject_cast<QQuickItem *>(component.create());
    if (!list)
        return {};
    view.setContent(QUrl(), &component, list);
    list->setSize(QSizeF(size));
    view.show();
    (void)settle(view, 200, 3000);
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

inline void printBare(const char *what, const BareFigures &bare)
{
    std::printf("  bare window beside (%s): p50 %.1f ms, p99 %.1f ms\n", what, bare.p50, bare.p99);
}

} // namespace benchfig
