/*
 * Judges and renews signed media addresses, and uploads bytes in two steps: a slot request to the
 * service, then a PUT to the address the slot names. The methods are thin; the work sits in free
 * coroutines that take the endpoint and their arguments by value, since a reference could dangle
 * once a coroutine suspends. Both upload routes keep one order: strip metadata, request a slot for
 * the stripped size, check the slot, send, return the slot's path. A reply without an HTTP status
 * counts as 0, which uploads report as Offline and signing as an empty list.
 */
#include "services/media/MediaHost.h"

#include "services/http/OriginPolicy.h"
#include "services/media/MediaAnswers.h"

#include "services/media/UploadBody.h"
#include "util/ImageMetadata.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <cmath>

namespace services {

Q_LOGGING_CATEGORY(lcMediaHost, "app.services.media.upload")

using Json = nlohmann::ordered_json;

namespace {

// Without this margin an address could pass the check and expire before the fetch that uses it
// arrives.
constexpr qint64 kStaleMarginSeconds = 30;

// A slot whose address would send the bytes in the clear or somewhere malformed is no slot.
std::optional<UploadSlot> readSlot(const QByteArray &body)
{
    // StrictMode makes a malformed address invalid instead of letting QUrl repair it into
    // something that passes.
    auto slot = readUploadSlot(body);
    if (slot && !isUploadAddress(QUrl(slot->uploadUrl, QUrl::StrictMode)))
        return std::nullopt;
    return slot;
}

// Strips picture metadata on a worker: re-encoding a picture that does not parse takes a while.
QCoro::Task<std::optional<QByteArray>> stripped(QByteArray bytes, QString ext)
{
    // The lambda holds its own copies, so the worker does not depend on this coroutine's
    // parameters.
    auto future = QtConcurrent::run([bytes, ext] { return util::stripImageMetadata(bytes, ext); });
    co_return co_await future;
}

// What the slot request came to. With status 0 no HTTP answer arrived and `error` says why; with
// any other status, refusals included, `body` holds the answer.
struct SlotAnswer
{
    int status = 0;
    QByteArray body;
    QString error;
};

// Posts the extension and byte count as JSON. `size` has to be the length of the bytes that are
// sent later, so callers strip the picture first.
QCoro::Task<SlotAnswer> requestSlot(HttpsEndpoint ep, QString ext, qint64 size)
{
    QNetworkRequest request = ep.request(QUrl(ep.baseUrl + QStringLiteral("/upload-url")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    ep.authorize(request);
    Json body = Json::object();
    body["ext"] = ext.toStdString();
    body["size"] = size;
    ReplyPtr reply(ep.network->post(request, QByteArray::fromStdString(body.dump())));
    co_await replyFinished(reply.get());
    SlotAnswer answer;
    answer.status = httpStatus(reply.get());
    if (answer.status == 0)
        answer.error = networkErrorText(reply.get());
    else
        answer.body = reply->readAll();
    co_return answer;
}

// Sends the bytes by one of two routes. Success carries the HTTP status, whatever it is, so
// callers must check for 2xx themselves; success with 0 means cancelled, and a missing answer is a
// failure.
QCoro::Task<Result<int>> put(HttpsEndpoint ep, QByteArray bytes, QString contentType, QString url,
    UploadProgress onProgress, std::function<bool()> isCanceled)
{
    QNetworkRequest request = ep.request(QUrl(url));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // With nobody to inform or to ask, the array goes straight to the network manager and no
    // UploadBody is needed.
    if (!onProgress && !isCanceled) {
        ReplyPtr reply(ep.network->put(request, bytes));
        co_await replyFinished(reply.get());
        const int status = httpStatus(reply.get());
        if (status == 0)
            co_return Result<int>::failure(Status::Offline, networkErrorText(reply.get()));
        co_return Result<int>::success(status);
    }

    // The body is a device on this route, so its length is stated from the array.
    request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    auto body = std::make_unique<UploadBody>(bytes, onProgress, isCanceled);
    ReplyPtr reply(ep.network->put(request, body.get()));
    QPointer<QNetworkReply> guard(reply.get());
    // abort() makes the reply finish, which ends the wait below; without it a cancelled upload
    // would go on sending.
    QObject::connect(body.get(), &UploadBody::cancelRequested, reply.get(), [guard] {
        if (guard)
            guard->abort();
    });
    co_await replyFinished(reply.get());
    // Tested before the status, because an aborted request may have none and would then be
    // reported as Offline. Asking isCanceled once more catches a cancel that the body did not
    // notice.
    const bool cancelled = body->cancelled() || (isCanceled && isCanceled());
    const int status = httpStatus(reply.get());
    reply.reset(); // the reply reads from the body: let it go first
    if (cancelled)
        co_return Result<int>::success(0);
    if (status == 0)
        co_return Result<int>::failure(Status::Offline, QStringLiteral("PUT failed"));
    co_return Result<int>::success(status);
}

// The upload without progress or cancellation, made in a single attempt: an extension refused with
// 400 is not retried here.
QCoro::Task<Result<QString>> uploadOnce(HttpsEndpoint ep, QByteArray bytes, QString ext)
{
    if (bytes.isEmpty())
        co_return Result<QString>::failure(Status::InvalidInput, QStringLiteral("empty upload"));
    const auto clean = co_await stripped(bytes, ext);
    // A picture that cannot be stripped is not sent at all, rather than sent with its metadata.
    if (!clean) {
        qCWarning(lcMediaHost).noquote().nospace() << "uploadBytes: the picture's metadata could not be removed";
        co_return Result<QString>::failure(Status::InvalidInput, QStringLiteral("unreadable picture"));
    }
    const SlotAnswer answer = co_await requestSlot(ep, ext, clean->size());
    if (answer.status == 0) {
        qCWarning(lcMediaHost).noquote().nospace() << "uploadBytes: " << answer.error;
        co_return Result<QString>::failure(Status::Offline, answer.error);
    }
    if (answer.status != 200) {
        qCWarning(lcMediaHost).noquote().nospace() << "upload-url HTTP " << answer.status;
        co_return Result<QString>::failure(Status::Refused, QStringLiteral("upload-url refused"), answer.status);
    }
    // A slot without maxBytes sets no cap. A file of exactly maxBytes still passes.
    const auto slot = readSlot(answer.body);
    if (!slot || (slot->maxBytes && *slot->maxBytes < double(clean->size())))
        co_return Result<QString>::failure(Status::Refused, QStringLiteral("unusable upload slot"));
    // Empty callbacks choose the plain route in put(), so a status of 0 cannot come back as a
    // success here.
    const auto status = co_await put(ep, *clean, slot->contentType, slot->uploadUrl, {}, {});
    if (!status) {
        qCWarning(lcMediaHost).noquote().nospace() << "uploadBytes: " << status.message;
        co_return status.as<QString>();
    }
    if (*status.value < 200 || *status.value > 299) {
        qCWarning(lcMediaHost).noquote().nospace() << "upload PUT HTTP " << *status.value;
        co_return Result<QString>::failure(Status::Refused, QStringLiteral("upload refused"), *status.value);
    }
    // The result is the stored path, not the presigned address the bytes went to.
    co_return Result<QString>::success(slot->path);
}

Result<QString> cancelledUpload()
{
    return Result<QString>::failure(Status::Cancelled, QStringLiteral("cancelled"));
}

// Runs at most two rounds: the second happens when the first slot request is refused with 400, and
// uses the extension "bin". The cancel flag is read again after waits, since it can change
// whenever this coroutine is suspended.
QCoro::Task<Result<QString>> uploadWithProgress(
    HttpsEndpoint ep, QByteArray bytes, std::shared_ptr<UploadCancel> cancel, QString ext, UploadProgress onProgress)
{
    // A caller without a cancel object gets a private one, so the checks below need no null test.
    if (!cancel)
        cancel = std::make_shared<UploadCancel>();
    for (int attempt = 0;; ++attempt) {
        if (bytes.isEmpty())
            co_return Result<QString>::failure(Status::InvalidInput, QStringLiteral("empty upload"));
        if (cancel->cancelled)
            co_return cancelledUpload();
        const auto clean = co_await stripped(bytes, ext);
        if (!clean) {
            qCWarning(lcMediaHost).noquote().nospace()
                << "uploadBytesProgress: the picture's metadata could not be removed";
            co_return Result<QString>::failure(Status::InvalidInput, QStringLiteral("unreadable picture"));
        }
        // Replaces the original, so that the slot request, the size check and the PUT all see the
        // same stripped bytes. A second round starts from these.
        bytes = *clean;
        onProgress(0.02);
        const SlotAnswer answer = co_await requestSlot(ep, ext, bytes.size());
        // The attempt test ends the loop: a 400 in the second round falls through to the refusal
        // below.
        if (answer.status == 400 && attempt == 0 && ext.toLower() != QLatin1String("bin")) {
            ext = QStringLiteral("bin");
            continue;
        }
        if (answer.status == 0) {
            qCWarning(lcMediaHost).noquote().nospace() << "uploadBytesProgress: " << answer.error;
            co_return Result<QString>::failure(Status::Offline, answer.error);
        }
        // This adds a log line and nothing more; the next check returns the failure.
        if (answer.status == 413)
            qCWarning(lcMediaHost).noquote().nospace() << "upload-url: file too large (" << bytes.size() << " bytes)";
        if (answer.status != 200)
            co_return Result<QString>::failure(Status::Refused, QStringLiteral("upload-url refused"), answer.status);
        if (cancel->cancelled)
            co_return cancelledUpload();
        const auto slot = readSlot(answer.body);
        if (!slot || (slot->maxBytes && *slot->maxBytes < double(bytes.size())))
            co_return Result<QString>::failure(Status::Refused, QStringLiteral("unusable upload slot"));
        // Named first: g++ 12 mishandles closure temporaries passed to a coroutine across a suspension.
        UploadProgress putProgress = [onProgress](double f) { onProgress(0.03 + 0.95 * f); };
        // Shares ownership of the flag, so put() sees a cancel made while the bytes go out. The
        // progress wrapper above maps put()'s share into the middle of the range: 0.5 becomes 0.03
        // + 0.95 * 0.5 = 0.505.
        std::function<bool()> putCancelled = [cancel] { return cancel->cancelled; };
        const auto status = co_await put(
            ep, bytes, slot->contentType, slot->uploadUrl, std::move(putProgress), std::move(putCancelled));
        // A set flag wins even when the PUT itself went through, so a late cancel still gives
        // Cancelled.
        if (cancel->cancelled || (status.ok() && *status.value == 0))
            co_return cancelledUpload();
        if (!status) {
            qCWarning(lcMediaHost).noquote().nospace() << "uploadBytesProgress: " << status.message;
            co_return status.as<QString>();
        }
        if (*status.value < 200 || *status.value > 299) {
            qCWarning(lcMediaHost).noquote().nospace() << "upload PUT HTTP " << *status.value;
            co_return Result<QString>::failure(Status::Refused, QStringLiteral("upload refused"), *status.value);
        }
        onProgress(1.0);
        co_return Result<QString>::success(slot->path);
    }
}

QCoro::Task<QStringList> resign(HttpsEndpoint ep, QStringList list)
{
    if (list.isEmpty())
        co_return QStringList{};
    // Read once, so the token tested here is the one sent in the header below.
    const QString token = ep.currentToken();
    if (token.isEmpty())
        co_return QStringList{}; // nothing is sent without a session
    Json paths = Json::array();
    for (const QString &item : list) {
        const qsizetype at = item.indexOf(QLatin1String("/media/"));
        paths.push_back((at >= 0 ? item.mid(at) : item).toStdString());
    }
    Json body = Json::object();
    body["paths"] = std::move(paths);
    QNetworkRequest request = ep.request(QUrl(ep.baseUrl + QStringLiteral("/media-sign")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    ReplyPtr reply(ep.network->post(request, QByteArray::fromStdString(body.dump())));
    co_await replyFinished(reply.get());
    const int status = httpStatus(reply.get());
    if (status == 0) {
        qCWarning(lcMediaHost).noquote().nospace() << "resignMediaUrls: " << networkErrorText(reply.get());
        co_return QStringList{};
    }
    // Another status gives the same empty list as no answer, so callers cannot tell the two apart.
    if (status != 200)
        co_return QStringList{};
    co_return readSignedPaths(reply->readAll()).value_or(QStringList{});
}

} // namespace

MediaHost::MediaHost(HttpsEndpoint endpoint)
    : m_endpoint(std::move(endpoint))
{ }

// Nothing is put between base and text, so a path has to bring its own leading slash.
QString MediaHost::absoluteUploadUrl(const QString &pathOrUrl) const
{
    if (pathOrUrl.startsWith(QLatin1String("http")))
        return pathOrUrl;
    return m_endpoint.baseUrl + pathOrUrl;
}

bool MediaHost::mediaUrlStale(const QString &pathOrUrl) const
{
    // A bare path gets a made-up host so that it parses as a full URL; just the query is read from
    // it.
    const QUrl url(
        pathOrUrl.startsWith(QLatin1Char('/')) ? QStringLiteral("https://placeholder") + pathOrUrl : pathOrUrl);
    if (!url.isValid())
        return true;
    const QUrlQuery query(url);
    bool ok = false;
    // A missing "e" yields an empty string, which does not parse, so an unsigned address counts as
    // stale.
    const qint64 expiry = query.queryItemValue(QStringLiteral("e"), QUrl::FullyDecoded).toLongLong(&ok);
    const QString signature = query.queryItemValue(QStringLiteral("s"), QUrl::FullyDecoded);
    if (!ok || signature.isEmpty())
        return true;
    const qint64 now = m_endpoint.clock->nowMs() / 1000;
    // With an expiry of 1000, second 969 is still fresh (999 < 1000) and second 970 is stale.
    return !(now + kStaleMarginSeconds < expiry);
}

QCoro::Task<QStringList> MediaHost::resignMediaUrls(QStringList pathsOrUrls) const
{
    return resign(m_endpoint, std::move(pathsOrUrls));
}

QCoro::Task<QString> MediaHost::freshMediaUrl(QString pathOrUrl) const
{
    if (pathOrUrl.isEmpty() || !mediaUrlStale(pathOrUrl))
        co_return pathOrUrl;
    QStringList one;
    one.push_back(pathOrUrl);
    const QStringList fresh = co_await resign(m_endpoint, one);
    // An empty list or an empty first entry means signing failed; the old address is then
    // returned, still stale.
    if (!fresh.isEmpty() && !fresh.front().isEmpty())
        co_return fresh.front();
    co_return pathOrUrl;
}

QCoro::Task<QString> MediaHost::playableMediaUrl(QString pathOrUrl) const
{
    if (!pathOrUrl.contains(QLatin1String("/media/")))
        co_return pathOrUrl;
    // Signing comes first because it may return a bare path, which the next step makes absolute.
    // That step uses this object, so it must still exist when the wait ends.
    const QString fresh = co_await freshMediaUrl(pathOrUrl);
    co_return absoluteUploadUrl(fresh);
}

QCoro::Task<Result<QString>> MediaHost::uploadBytes(QByteArray bytes, QString ext) const
{
    // The endpoint is copied into the task, so the upload does not depend on this MediaHost
    // staying alive.
    return uploadOnce(m_endpoint, std::move(bytes), std::move(ext));
}

QCoro::Task<Result<QString>> MediaHost::uploadBytesProgress(
    QByteArray bytes, std::shared_ptr<UploadCancel> cancel, QString ext, UploadProgress onProgress) const
{
    // uploadWithProgress calls onProgress without testing it, and calling an empty std::function
    // throws.
    if (!onProgress)
        onProgress = [](double) {};
    return uploadWithProgress(m_endpoint, std::move(bytes), std::move(cancel), std::move(ext), std::move(onProgress));
}

QCoro::Task<Result<QString>> MediaHost::uploadFile(QString path, QString ext) const
{
    auto read = QtConcurrent::run([path]() -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray bytes = file.readAll();
        // readAll() has no error result of its own; without this check a partly read file would be
        // uploaded as if whole.
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        return bytes;
    });
    const std::optional<QByteArray> bytes = co_await read;
    if (!bytes || bytes->isEmpty())
        co_return Result<QString>::failure(Status::InvalidInput, QStringLiteral("unreadable or empty file"));
    // m_endpoint is read after the wait for the worker, so this MediaHost must live at least until
    // then.
    co_return co_await uploadOnce(m_endpoint, *bytes, ext);
}

QCoro::Task<Result<int>> MediaHost::putPresigned(QByteArray bytes, QString contentType, QString url,
    UploadProgress onProgress, std::function<bool()> isCanceled) const
{
    return put(m_endpoint, std::move(bytes), std::move(contentType), std::move(url), std::move(onProgress),
        std::move(isCanceled));
}

bool isOversizeUpload(const model::MediaFile &file)
{
    // A positive stated size wins over the byte count. With neither known the size is 0 and the
    // file is not oversize; a file of exactly the limit is not either.
    const qint64 size = file.size > 0 ? file.size : (file.bytes ? file.bytes->size() : 0);
    return size > kUploadLimitBytes;
}

} // namespace services
