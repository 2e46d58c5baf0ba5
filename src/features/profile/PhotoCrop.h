#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <optional>

class QQmlEngine;

namespace QCoro {
template <typename T> class Task;
}

namespace profile {

// Raw pixels for the JPEG encoder: red, green, blue, alpha per pixel, rows top to bottom, no padding.
struct RgbaJob
{
    QByteArray pixels;
    int width = 0;
    int height = 0;
};

// The bytes of a picked file, given as a local URL or a path; empty when it cannot be read.
QByteArray pickedFileBytes(const QString &file);

// The file extension of encoded image bytes by their first bytes: "gif", "jpg", else "png".
QString imageExtFor(const QByteArray &bytes);

// The pixels as a JPEG at quality 88; empty when the job does not describe a whole image. Pure, so it runs on
// a worker thread.
QByteArray encodeRgbaAsJpg(const RgbaJob &job);

// Opens the photo cropper over the window of `engine` and ends with the cropped bytes (JPEG for an avatar,
// PNG otherwise), or nothing when the user cancels, taps outside the card or processing fails. It never
// uploads; the caller names the extension with imageExtFor.
QCoro::Task<std::optional<QByteArray>> showPhotoCrop(QQmlEngine *engine, QByteArray bytes, bool avatar, double aspect);

} // namespace profile
