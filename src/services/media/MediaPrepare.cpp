/*
 * Re-encodes pictures as JPEG and videos as MP4 at a bounded size, and reads duration and
 * dimensions from the results. prepareVideo writes its input to a private folder, runs ffmpeg
 * there twice through run(), once to encode and once to take a poster from the encoded file, and
 * then reads both files back. When a step fails, the original bytes are handed back instead of an
 * error; a missing poster alone does not cause that. File reads and writes go to worker threads,
 * and the processes are awaited without blocking.
 */
#include "services/media/MediaPrepare.h"
#include "util/ImageMetadata.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QPromise>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace services {

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure, so ffmpeg is not started on a truncated input.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // Tells a failed read from an empty file, which gives an empty array rather than nothing.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The outcome of one program run. exitCode stays -1 when the program did not start or ended in a
// crash.
struct RunResult
{
    bool started = false;
    int exitCode = -1;
    QString errorOutput;
};

// Runs a program without a shell; its error output is read as UTF-8.
QCoro::Task<RunResult> run(QString program, QStringList arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Standard output is discarded; the error output is kept because prepareVideo reads the
    // duration from it.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program, arguments);
    RunResult result;
    // Started or failed to start, whichever comes (a missing program must not wait for a time-out).
    // (stateChanged is a private signal, which QCoro's signal awaiter passes a null reference for.)
    while (process->state() == QProcess::Starting) {
        // Each round waits on a fresh promise, as a promise can finish just once; the loop then
        // looks at the state again.
        auto changed = std::make_shared<QPromise<void>>();
        changed->start();
        const QFuture<void> next = changed->future();
        const QMetaObject::Connection connection
            = QObject::connect(process.get(), &QProcess::stateChanged, process.get(), [changed] {
                  // The signal may fire again before the coroutine resumes and disconnects, hence
                  // the test.
                  if (!changed->future().isFinished())
                      changed->finish();
              });
        co_await next;
        QObject::disconnect(connection);
    }
    // NotRunning alone is not a failed start: a quick program may already have run and ended by
    // now.
    result.started = !(process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart);
    if (!result.started)
        co_return result;
    // Gives the program end-of-file on its input, so it cannot sit waiting for an answer.
    process->closeWriteChannel();
    // If the process has already ended, finished() has been emitted and waiting for it would never
    // return.
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.get(), &QProcess::finished);
    result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    result.errorOutput = QString::fromUtf8(process->readAllStandardError());
    co_return result;
}

// The fallback result: the caller's bytes, with no poster, duration or dimensions filled in.
PreparedVideo passThrough(QByteArray bytes)
{
    PreparedVideo video;
    video.bytes = std::move(bytes);
    return video;
}

} // namespace

// Blocks while it decodes and encodes, so compressImage runs it on a worker. On failure the result
// is the input bytes with 0 by 0 as dimensions, which is how a caller can tell that nothing was
// re-encoded.
CompressedImage compressImageNow(const QByteArray &bytes, int maxSide, int quality)
{
    QBuffer buffer;
    buffer.setData(util::completePngChunks(bytes));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true); // the orientation tag goes with the metadata, so apply it now
    QImage image = reader.read();
    if (image.isNull())
        return {bytes, 0, 0};
    // Only the longer side is compared, and smaller pictures keep their size. With maxSide 1000,
    // 4000x3000 becomes 1000x750.
    if (std::max(image.width(), image.height()) > maxSide) {
        image = image.width() >= image.height() ? image.scaledToWidth(maxSide, Qt::SmoothTransformation)
                                                : image.scaledToHeight(maxSide, Qt::SmoothTransformation);
    }
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: flatten onto white rather than let it turn black.
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        image = opaque;
    }
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "jpg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return {bytes, 0, 0};
    return {out, image.width(), image.height()};
}

QCoro::Task<CompressedImage> compressImage(QByteArray bytes)
{
    auto future = QtConcurrent::run([bytes] { return compressImageNow(bytes); });
    co_return co_await future;
}

// A copy beside the application is preferred to one on the search path. The result is empty when
// neither exists, which prepareVideo takes as "leave the video as it is".
QString ffmpegPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg");
    const QFileInfo info(beside);
    if (!QCoreApplication::applicationDirPath().isEmpty() && info.isFile() && info.isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// The result becomes part of a file name in prepareVideo, so slashes and dots must not get
// through. Capitals do not match either: "MP4" gives "bin".
QString safeFileExtension(const QString &ext)
{
    static const QRegularExpression safe(QStringLiteral("^[a-z0-9]{1,8}$"));
    return safe.match(ext).hasMatch() ? ext : QStringLiteral("bin");
}

QCoro::Task<PreparedVideo> prepareVideo(QByteArray bytes, QString ext, QString ffmpeg)
{
    if (ffmpeg.isEmpty())
        co_return passThrough(bytes);
    // A private folder with a unique name, removed with everything in it when this ends.
    auto dir = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/talvik-video-XXXXXX"));
    if (!dir->isValid())
        co_return passThrough(bytes);
    const QString input = dir->filePath(QStringLiteral("vin.") + safeFileExtension(ext));
    const QString output = dir->filePath(QStringLiteral("vout.mp4"));
    const QString poster = dir->filePath(QStringLiteral("vp.jpg"));

    auto written = QtConcurrent::run([input, bytes] { return writeFile(input, bytes); });
    if (!co_await written)
        co_return passThrough(bytes);

    // g++ 12 cannot keep a braced list alive across co_await: the arguments are named first.
    const QStringList encodeArgs{QStringLiteral("-y"), QStringLiteral("-i"), input, QStringLiteral("-vf"),
        QStringLiteral("scale='min(848,iw)':-2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
        QStringLiteral("-crf"), QStringLiteral("28"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
        QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k"), output};
    // The filter caps the width at 848 without enlarging, and -2 picks a proportional, even
    // height: 1696x960 becomes 848x480. The single quotes are for ffmpeg's own filter parser,
    // where a bare comma would separate two filters; no shell is involved.
    const RunResult encode = co_await run(ffmpeg, encodeArgs);
    if (!encode.started || encode.exitCode != 0 || !QFileInfo::exists(output))
        co_return passThrough(bytes);

    PreparedVideo video;
    // ffmpeg describes its input on the error output, so the duration comes from this run's text.
    video.duration = parseFfmpegDuration(encode.errorOutput);
    const QStringList posterArgs{QStringLiteral("-y"), QStringLiteral("-i"), output, QStringLiteral("-frames:v"),
        QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("4"), poster};
    // The outcome is ignored on purpose: whether the poster file exists is checked when the files
    // are read.
    co_await run(ffmpeg, posterArgs);

    auto read = QtConcurrent::run([output, poster] {
        return std::make_pair(readFile(output), QFileInfo::exists(poster) ? readFile(poster) : std::nullopt);
    });
    const auto files = co_await read;
    if (!files.first)
        co_return passThrough(bytes);
    video.bytes = *files.first;
    if (files.second) {
        video.poster = *files.second;
        // The poster is a frame of the encoded video, so its size is the video's size after
        // scaling, not that of the original.
        const auto size = jpegDimensions(*files.second);
        video.width = size ? size->width() : 0;
        video.height = size ? size->height() : 0;
    }
    co_return video;
}

// Formats the first "Duration:" in ffmpeg's text and drops fractions: "00:01:05.32" gives "1:05"
// and "01:02:03.00" gives "1:02:03". Text without a numeric duration gives an empty string.
QString parseFfmpegDuration(const QString &text)
{
    static const QRegularExpression duration(QStringLiteral("Duration:\\s*(\\d+):(\\d+):(\\d+)"));
    const auto match = duration.match(text);
    if (!match.hasMatch())
        return {};
    const qint64 hours = match.captured(1).toLongLong();
    const QString minutes = match.captured(2);
    const QString seconds = QStringLiteral("%1").arg(match.captured(3).toLongLong(), 2, 10, QLatin1Char('0'));
    if (hours < 1)
        return QString::number(minutes.toLongLong()) + QLatin1Char(':') + seconds;
    return QString::number(hours) + QLatin1Char(':')
        + QStringLiteral("%1").arg(minutes.toLongLong(), 2, 10, QLatin1Char('0')) + QLatin1Char(':') + seconds;
}

// Walks the JPEG segments from marker to marker until it meets a frame header, without decoding
// the picture. Gives nothing when the data is not a JPEG, is cut short or states a side of 0.
std::optional<QSize> jpegDimensions(const QByteArray &bytes)
{
    const auto at = [&](qsizetype i) { return quint8(bytes[i]); };
    const qsizetype length = bytes.size();
    if (length < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return std::nullopt;
    qsizetype p = 2;
    while (p + 3 < length && at(p) == 0xFF) {
        const quint8 m = at(p + 1);
        // These markers stand alone with no length field, so reading one here would misplace the
        // walk.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD9)) {
            p += 2;
            continue;
        }
        // Extra 0xFF bytes may pad the space before a marker; step over one at a time.
        if (m == 0xFF) {
            p += 1;
            continue;
        }
        const int segment = (at(p + 2) << 8) | at(p + 3);
        // The length counts its own two bytes, so a smaller value is malformed.
        if (segment < 2)
            return std::nullopt;
        // The three excluded codes lie in the same range but are not frame headers.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            if (p + 8 < length) {
                // Height comes before width in a frame header, after the length and one precision
                // byte.
                const int height = (at(p + 5) << 8) | at(p + 6);
                const int width = (at(p + 7) << 8) | at(p + 8);
                if (width > 0 && height > 0)
                    return QSize(width, height);
            }
            return std::nullopt;
        }
        // The extra 2 covers the marker itself: a segment of length 16 at offset 2 leads to offset
        // 20.
        p += segment + 2;
    }
    return std::nullopt;
}

// Expects the extension without its dot, in any case: "MP4" matches, ".mp4" does not.
bool isVideoExt(const QString &ext)
{
    static const QStringList video{
        "mp4", "mov", "webm", "m4v", "avi", "mkv", "3gp", "mpeg", "mpg", "wmv", "flv", "ogv", "ts"};
    return video.contains(ext.toLower());
}

} // namespace services
