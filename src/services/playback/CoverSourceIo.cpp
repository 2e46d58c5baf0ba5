/*
 * Loads a file into memory off the calling thread: the coroutine hands the blocking read to the
 * global thread pool and resumes with its result.
 */
#include "services/playback/CoverSourceIo.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace services {

namespace {

constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

std::optional<QByteArray> readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
        return std::nullopt;
    // Asking for one byte past the limit also refuses a file that grew after the size check.
    QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> readLocalCoverFile(QString path)
{
    if (path.isEmpty())
        co_return std::nullopt;
    auto future = QtConcurrent::run(readSmallFile, path);
    auto bytes = co_await future;
    co_return bytes;
}

} // namespace services
