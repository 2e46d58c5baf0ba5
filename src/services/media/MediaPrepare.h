#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace services {

// A photo ready for upload: JPEG bytes and their size, or the input with 0 x 0 when it did not decode.
struct CompressedImage
{
    QByteArray bytes;
    int width = 0;
    int height = 0;
};

// A video ready for upload: re-encoded MP4 with a poster frame, or the input as it came (no poster, no size,
// empty duration) when ffmpeg is missing or fails.
struct PreparedVideo
{
    QByteArray bytes;
    std::optional<QByteArray> poster; // JPEG
    int width = 0; // of the poster
    int height = 0;
    QString duration; // "1:05" or "1:02:03"; empty when unknown
};

// Longest side 1280, JPEG quality 80. Decoding and encoding run on a worker.
QCoro::Task<CompressedImage> compressImage(QByteArray bytes);
// The worker's body.
CompressedImage compressImageNow(const QByteArray &bytes, int maxSide = 1280, int quality = 80);

// "ffmpeg" beside the executable when it is there, else the one on the search path; empty when there is none.
QString ffmpegPath();

// H.264/AAC MP4 at most 848 px wide, through ffmpeg as a child process. Never fails. `ext` is the input's
// extension; anything but [a-z0-9]{1,8} is taken as "bin". `ffmpeg` is the program to run (empty: none).
QCoro::Task<PreparedVideo> prepareVideo(QByteArray bytes, QString ext, QString ffmpeg = ffmpegPath());

// The duration ffmpeg reports on its error output ("Duration: 00:01:05.32" gives "1:05"); empty when none.
QString parseFfmpegDuration(const QString &text);

// Width and height from a JPEG's first frame header, reading only the header; nothing when there is none.
std::optional<QSize> jpegDimensions(const QByteArray &bytes);

// mp4, mov, webm, m4v, avi, mkv, 3gp, mpeg, mpg, wmv, flv, ogv, ts (any case).
bool isVideoExt(const QString &ext);

// The extension when it is 1 to 8 lower-case letters or digits, else "bin": it becomes part of a file name.
QString safeFileExtension(const QString &ext);

} // namespace services
