#pragma once

// What a call's video shows in a window, told from its pixels: the tests share an X display painted in one
// colour (kScreenColour) and the camera is the room client's test pattern, a ball on a field of another.
#include "services/rtc/RtcTesting.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

namespace apptest {

constexpr quint32 kScreenColour = 0x2E86DE;

// "screen" or "camera" when a quarter of the area is the shared display's or the test camera's colour, else
// "nothing" (a placeholder, an avatar, a frame not there yet).
inline QString pictureOf(const QImage &image)
{
    if (image.isNull() || image.width() < 8 || image.height() < 8)
        return QStringLiteral("nothing");
    const auto near = [](const QColor &c, quint32 rgb) {
        return std::abs(c.red() - int(rgb >> 16)) < 40 && std::abs(c.green() - int((rgb >> 8) & 0xff)) < 40
            && std::abs(c.blue() - int(rgb & 0xff)) < 40;
    };
    int total = 0;
    int screen = 0;
    int camera = 0;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            const QColor c = image.pixelColor(x, y);
            ++total;
            screen += near(c, kScreenColour);
            camera += near(c, rtc::kTestCameraColour);
        }
    }
    if (screen * 4 > total)
        return QStringLiteral("screen");
    if (camera * 4 > total)
        return QStringLiteral("camera");
    return QStringLiteral("nothing");
}

// What `item` shows in its window now.
inline QString pictureIn(QQuickItem *item)
{
    if (!item || !item->window() || item->width() < 8 || item->height() < 8)
        return QStringLiteral("no item");
    const QImage shot = item->window()->grabWindow();
    const qreal ratio = shot.devicePixelRatio();
    const QRectF area = item->mapRectToScene(item->boundingRect());
    const QRect pixels(
        int(area.x() * ratio), int(area.y() * ratio), int(area.width() * ratio), int(area.height() * ratio));
    return pictureOf(shot.copy(pixels.intersected(shot.rect())));
}

} // namespace apptest
