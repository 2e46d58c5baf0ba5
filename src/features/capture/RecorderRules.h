#pragma once

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace capture {

// "m:ss" of whole seconds (7 → 0:07, 65 → 1:05, 600 → 10:00); negative counts as 0.
QString durationLabel(qint64 seconds);
// A level of 0..1 from dBFS: -45 and below (and -inf, NaN) is silence, 0 is full scale.
double levelFromDbfs(double dbfs);
// The 34 bars of a note's waveform: bucket maxima, none below 0.12; 34 × 0.18 without levels.
QList<double> downsampleWave(const QList<double> &levels);
inline constexpr int kWaveBars = 34;

// A frame shape of a round note: a rounded square whose corner radius is a share of its side.
struct VideoNoteShape
{
    QString id;
    double radiusShare = 0.5;
    double radius(double side) const { return side * radiusShare; }
};
// "circle" then "square".
const QList<VideoNoteShape> &videoNoteShapes();
// The shape with exactly this id; "circle" for any other.
const VideoNoteShape &shapeById(const QString &id);
// The index of the shape `step` places away from `id`, wrapping at both ends.
int shapeIndexStep(const QString &id, int step);

// The text a camera failure shows: a refusal of access ("permission" in any case, or "AccessDenied") or
// anything else. The round recorder and the photo capture word the refusal slightly differently.
QString cameraErrorText(const QString &code, bool photo = false);

// Where a camera's lens looks, as far as the system knows (Linux cameras mostly do not say).
enum class LensFacing { Unknown, Front, Back };
// The camera to open first: the first one facing `wanted`, else the first one; -1 without cameras.
int firstCamera(const QList<LensFacing> &cameras, LensFacing wanted);

// How a camera preview of `pictureSize` is laid out for a box `width` wide (the sensor turned upright in
// portrait), before it is cropped to cover the box: 1280 × 720 in 900 → 900 × 506.25.
QSizeF previewLaidOutSize(QSizeF box, bool portrait, QSizeF pictureSize, double aspectRatio = 0);

// The camera's own zoom range, when it is believable (max > min, 0.1 <= min <= 2, max <= 16).
struct CameraZoom
{
    bool usable = false;
    double min = 1;
    double max = 1;
};
CameraZoom acceptZoomRange(double min, double max);
// The wanted zoom of a pinch: the zoom at its start times its scale, 1 .. 3.
double pinchZoom(double startZoom, double scale);
// What the camera is asked for: the wanted zoom within max(min, 1) .. max; 1 when its zoom is not usable.
double cameraZoomTarget(double zoom, const CameraZoom &range);
// The preview's own scale for the part of the zoom the camera did not reach.
double visualScale(double zoom, double appliedZoom);

// The rules of the recorder views for QML.
class RecorderRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString label(qint64 seconds) { return durationLabel(seconds); }
    Q_INVOKABLE static double shapeRadius(const QString &id, double side) { return shapeById(id).radius(side); }
    Q_INVOKABLE static QString shapeAt(const QString &id, int step);
    // The knob's vertical alignment on the lock rail: 1 at the bottom, -1 at the top.
    Q_INVOKABLE static double lockKnob(double progress);
    // The pulse dot and breathing buttons of the recording rows, driven by the 1200 ms ticker value.
    Q_INVOKABLE static double pulseOpacity(double v);
    Q_INVOKABLE static double breathScale(double v);
};

} // namespace capture
