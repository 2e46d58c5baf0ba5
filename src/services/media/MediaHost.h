#pragma once

#include "models/MediaFile.h"
#include "services/http/HttpsEndpoint.h"
#include "services/result/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace services {

// Uploads larger than this are refused before they start.
inline constexpr qint64 kUploadLimitBytes = kMaxServiceFileBytes;

// Owned by the caller of an upload; cancel() stops it at the next slice.
struct UploadCancel
{
    bool cancelled = false;
    void cancel() { cancelled = true; }
};

// Takes the share done, 0..1.
using UploadProgress = std::function<void(double)>;

// The media side of the service host: absolute and freshly signed media addresses, and uploads through a
// presigned address. A stored media path is "/media/<name>[?query]"; a signed one carries "e" (expiry,
// seconds since the epoch) and "s" (the service's signature) in its query.
class MediaHost
{
public:
    explicit MediaHost(HttpsEndpoint endpoint);

    const HttpsEndpoint &endpoint() const { return m_endpoint; }

    // An address beginning with "http" unchanged; otherwise the service base followed by the text.
    QString absoluteUploadUrl(const QString &pathOrUrl) const;
    // True unless "e" parses, "s" is present and the expiry is more than 30 s away.
    bool mediaUrlStale(const QString &pathOrUrl) const;

    // Fresh signatures for the paths, in order; empty on any failure and, without a token, with no request.
    QCoro::Task<QStringList> resignMediaUrls(QStringList pathsOrUrls) const;
    // A validly signed form of the address, or the address itself when it is fresh or cannot be re-signed.
    QCoro::Task<QString> freshMediaUrl(QString pathOrUrl) const;
    // Absolute and freshly signed for a server file ("/media/" inside); any other address unchanged.
    QCoro::Task<QString> playableMediaUrl(QString pathOrUrl) const;

    // Uploads bytes (metadata of JPEG and PNG pictures removed first) and gives the stored media path. The
    // bytes go only to an https address of the slot (isUploadAddress); any other slot is unusable.
    QCoro::Task<Result<QString>> uploadBytes(QByteArray bytes, QString ext) const;
    // The same with progress (0.02, then 0.03..0.98 while the bytes go out, then 1.0) and cancellation. An
    // extension the service refuses with 400 is retried once as "bin".
    QCoro::Task<Result<QString>> uploadBytesProgress(
        QByteArray bytes, std::shared_ptr<UploadCancel> cancel, QString ext, UploadProgress onProgress) const;
    // Reads a local file and uploads it; a missing, unreadable or empty file gives a failure.
    QCoro::Task<Result<QString>> uploadFile(QString path, QString ext) const;

    // PUT of the bytes to a presigned address. With a callback the body is streamed in 64 KiB slices. The HTTP
    // status, or 0 when cancelled; a transport failure is a failure.
    QCoro::Task<Result<int>> putPresigned(QByteArray bytes, QString contentType, QString url,
        UploadProgress onProgress = {}, std::function<bool()> isCanceled = {}) const;

private:
    HttpsEndpoint m_endpoint;
};

// The file's size (or the length of its bytes when the size is unknown) is above kUploadLimitBytes.
bool isOversizeUpload(const model::MediaFile &file);

} // namespace services
