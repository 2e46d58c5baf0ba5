/*
 * Holds the sums and choices behind the recorder views: time labels, waveform bars, frame shapes,
 * camera choice and zoom, and animation curves. RecorderRules exposes some of them to QML. The
 * zoom functions build on each other: pinchZoom() gives the wanted zoom, cameraZoomTarget() fits
 * it to the camera's range, and visualScale() yields what the preview still has to enlarge.
 */
#include "features/capture/RecorderRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace capture {

QString durationLabel(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

double levelFromDbfs(double dbfs)
{
    if (!std::isfinite(dbfs))
        dbfs = -45;
    return std::clamp((dbfs + 45.0) / 45.0, 0.0, 1.0);
}

QList<double> downsampleWave(const QList<double> &levels)
{
    const qsizetype n = levels.size();
    if (n == 0)
        return QList<double>(kWaveBars, 0.18);
    QList<double> bars;
    bars.reserve(kWaveBars);
    for (int i = 0; i < kWaveBars; ++i) {
        const qsizetype start = i * n / kWaveBars;
        // Rounding the end up leaves no bucket empty and lets neighbours overlap: 100 levels give
        // 0..2 for the first bar and 2..5 for the second. With fewer than 34 levels, values repeat
        // across bars.
        const qsizetype end = std::clamp<qsizetype>((qsizetype(i + 1) * n + kWaveBars - 1) / kWaveBars, start + 1, n);
        double peak = 0;
        for (qsizetype k = start; k < end; ++k)
            peak = std::max(peak, levels[k]);
        bars.push_back(std::max(peak, 0.12));
    }
    return bars;
}

const QList<VideoNoteShape> &videoNoteShapes()
{
    // The circle has to stay first, because shapeById() falls back to the front entry.
    static const QList<VideoNoteShape> shapes = {
        {QStringLiteral("circle"), 0.5},
        {QStringLiteral("square"), 0.24},
    };
    return shapes;
}

const VideoNoteShape &shapeById(const QString &id)
{
    const auto &shapes = videoNoteShapes();
    for (const auto &shape : shapes)
        if (shape.id == id)
            return shape;
    return shapes.front();
}

int shapeIndexStep(const QString &id, int step)
{
    const auto &shapes = videoNoteShapes();
    const int n = int(shapes.size());
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (shapes[i].id == shapeById(id).id)
            at = i;
    // The % operator keeps the sign, so n is added: from the circle, step -1 gives -1, then 1, the
    // square.
    return ((at + step) % n + n) % n;
}

QString cameraErrorText(const QString &code, bool photo)
{
    if (code.toLower().contains(QStringLiteral("permission")) || code.contains(QStringLiteral("AccessDenied"))) {
        return photo
            ? QStringLiteral("Доступ к камере запрещён. Разрешите его в настройках — значок замка в адресной строке.")
            : QStringLiteral("Доступ к камере запрещён. Разрешите его в настройках сайта — значок замка в "
                             "адресной строке.");
    }
    return QStringLiteral("Не удалось получить доступ к камере.");
}

int firstCamera(const QList<LensFacing> &cameras, LensFacing wanted)
{
    if (cameras.isEmpty())
        return -1;
    const auto it = std::find(cameras.begin(), cameras.end(), wanted);
    return it == cameras.end() ? 0 : int(it - cameras.begin());
}

QSizeF previewLaidOutSize(QSizeF box, bool portrait, QSizeF pictureSize, double aspectRatio)
{
    if (pictureSize.width() > 0 && pictureSize.height() > 0) {
        // Portrait swaps the sides: 1280 × 720 in a 900 wide box gives 720 and 1280, so 900 ×
        // 1600.
        const double a = portrait ? pictureSize.height() : pictureSize.width();
        const double b = portrait ? pictureSize.width() : pictureSize.height();
        return {box.width(), b * box.width() / a};
    }
    if (aspectRatio > 0)
        return {box.width(), portrait ? box.width() * aspectRatio : box.width() / aspectRatio};
    return box;
}

CameraZoom acceptZoomRange(double min, double max)
{
    // A NaN limit fails these comparisons and so yields the unusable default.
    if (max > min && min >= 0.1 && min <= 2 && max <= 16)
        return {true, min, max};
    return {};
}

double pinchZoom(double startZoom, double scale)
{
    return std::clamp(startZoom * scale, 1.0, 3.0);
}

double cameraZoomTarget(double zoom, const CameraZoom &range)
{
    if (!range.usable || range.max <= 1)
        return 1;
    // With max above 1 after the early return, a range from acceptZoomRange() keeps the lower
    // bound below the upper one, as std::clamp requires.
    return std::clamp(zoom, std::max(range.min, 1.0), range.max);
}

double visualScale(double zoom, double appliedZoom)
{
    // A wanted zoom of 3 with 2 reached leaves 1.5 for the preview; a difference up to 0.005
    // counts as none.
    const double s = appliedZoom > 0 ? zoom / appliedZoom : zoom;
    return std::abs(s - 1) > 0.005 ? s : 1.0;
}

QString RecorderRules::shapeAt(const QString &id, int step)
{
    return videoNoteShapes().at(shapeIndexStep(id, step)).id;
}

double RecorderRules::lockKnob(double progress)
{
    return 1 - 2 * std::clamp(progress, 0.0, 1.0);
}

double RecorderRules::pulseOpacity(double v)
{
    // One cycle per unit of v, so the wrap from 1 to 0 is seamless: 0.7 at 0, 1 at 0.25, 0.4 at
    // 0.75.
    return std::clamp(0.4 + 0.6 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * v)), 0.0, 1.0);
}

double RecorderRules::breathScale(double v)
{
    return 1 + 0.05 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * v));
}

} // namespace capture
