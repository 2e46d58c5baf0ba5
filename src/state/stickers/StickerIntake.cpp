// Files to stickers: the kind is found from the name, then the bytes; rasters are normalised on a worker,
// SVG is sanitised and Lottie (".tgs" unpacked) checked before anything is stored.
#include "state/stickers/StickerState.h"

#include "l10n/L10n.h"
#include "services/stickers/StickerContent.h"
#include "services/stickers/StickerRaster.h"
#include "state/StateContext.h"

#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>

#include <qcoro/qcorofuture.h>

Q_LOGGING_CATEGORY(lcStickerIntake, "app.state.stickerintake")

namespace state {

namespace {

// A picked file larger than this is not read for a sticker.
constexpr qint64 kStickerFileMaxBytes = 16 * 1024 * 1024;

enum class FileKind { None, Raster, Svg, Lottie };

// Compares case-sensitively, so the caller has to pass a lower-cased name and lower-case
// extensions.
bool endsWithAny(const QString &name, std::initializer_list<const char *> exts)
{
    for (const char *ext : exts) {
        if (name.endsWith(QLatin1String(ext)))
            return true;
    }
    return false;
}

// A picture the image readers recognise by its content.
bool looksLikeImage(const QByteArray &bytes, const QString &mime)
{
    // An image/ MIME type is taken at its word without a look at the bytes. SVG is excluded
    // because image/svg+xml is also an image/ type but needs the vector path.
    if (mime.startsWith(QLatin1String("image/")) && !mime.contains(QLatin1String("svg")))
        return true;
    return !QImageReader::imageFormat(bytes).isEmpty() || services::isGifBytes(bytes) || services::isPngBytes(bytes);
}

QByteArray fileBytes(const model::MediaFile &file)
{
    // Bytes already in memory win over the path, even when they are empty.
    if (file.bytes)
        return *file.bytes;
    if (!file.path || file.path->isEmpty())
        return {};
    QFile f(*file.path);
    // The size is tested before reading, so an oversized file is not pulled into memory; exactly
    // 16 MiB (16,777,216 bytes) still passes. A refusal gives empty bytes, which
    // addStickersFromFiles() counts as a rejected file.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kStickerFileMaxBytes)
        return {};
    return f.readAll();
}

// The first match wins, with raster extensions ahead of the rest: "a.png" is a raster whatever its
// MIME type says, while "a" with image/svg+xml is SVG. Only a file that neither an extension nor
// the SVG type settles reaches the last test.
FileKind stickerFileKind(const QString &name, const QString &mime, const QByteArray &bytes)
{
    const QString lower = name.toLower();
    if (endsWithAny(lower, {".png", ".jpg", ".jpeg", ".gif", ".webp", ".heic", ".heif", ".bmp"}))
        return FileKind::Raster;
    if (lower.endsWith(QLatin1String(".svg")) || mime.contains(QLatin1String("svg")))
        return FileKind::Svg;
    if (lower.endsWith(QLatin1String(".json")) || lower.endsWith(QLatin1String(".tgs")))
        return FileKind::Lottie;
    if (services::looksLikeHeic(&bytes, name) || looksLikeImage(bytes, mime))
        return FileKind::Raster;
    return FileKind::None;
}

} // namespace

// Gives the same format names that addStickersFromFiles() stores, or an empty text for a file it
// would refuse by kind.
QString stickerFileFormat(const QString &name, const QString &mime, const QByteArray &bytes)
{
    switch (stickerFileKind(name, mime, bytes)) {
    case FileKind::Raster:
        return QStringLiteral("image");
    case FileKind::Svg:
        return QStringLiteral("svg");
    case FileKind::Lottie:
        return QStringLiteral("lottie");
    default:
        return {};
    }
}

// Takes the files one by one, appends each accepted one to m_stickers, then saves and signals once
// for the batch. Parameters are by value because the coroutine can outlive its caller's arguments
// once it suspends. Returns the number added.
QCoro::Task<int> StickerState::addStickersFromFiles(QList<model::MediaFile> files, QString packId)
{
    QPointer self(this);
    const quint64 generation = m_generation;
    int added = 0;
    int rejected = 0;
    for (const auto &file : files) {
        const QByteArray bytes = fileBytes(file);
        const QString mime = file.mime.value_or(QString());
        const FileKind kind = stickerFileKind(file.name, mime, bytes);
        if (kind == FileKind::None || bytes.isEmpty()) {
            ++rejected;
            continue;
        }
        model::CustomSticker sticker;
        if (kind == FileKind::Raster) {
            const auto normalized = co_await services::normalizeStickerRasterAsync(bytes);
            // During the wait the object may have been destroyed or its generation moved on. self
            // is tested first because reading m_generation needs a live object, and the exit uses
            // only a local.
            if (!self || generation != m_generation)
                co_return added;
            if (!normalized || normalized->bytes.size() > services::kRasterMaxBytes) {
                ++rejected;
                continue;
            }
            sticker.format = QStringLiteral("image");
            // The cap applies to the raw bytes; base64 then adds about a third, so 300 bytes
            // become 400 characters.
            sticker.data = QString::fromLatin1(normalized->bytes.toBase64());
        } else if (kind == FileKind::Svg) {
            const QString text = QString::fromUtf8(bytes).trimmed();
            const services::CheckedContent svg = services::sanitizeSvg(text.toUtf8());
            // Acceptance by the sanitiser is not enough: the text also has to contain an opening
            // svg tag, and the log tells the two refusals apart.
            if (text.isEmpty() || !text.toLower().contains(QLatin1String("<svg")) || !svg.ok()) {
                qCInfo(lcStickerIntake).noquote().nospace()
                    << "[StickerState] " << file.name
                    << " refused: " << (svg.ok() ? QStringLiteral("not SVG") : svg.error);
                ++rejected;
                continue;
            }
            sticker.format = QStringLiteral("svg");
            sticker.data = QString::fromUtf8(*svg.bytes);
        } else {
            // A .tgs file is gzip; plain JSON passes through. Both are checked the same way.
            const services::CheckedContent lottie = services::checkLottie(bytes);
            if (!lottie.ok()) {
                qCInfo(lcStickerIntake).noquote().nospace()
                    << "[StickerState] " << file.name << " refused: " << lottie.error;
                ++rejected;
                continue;
            }
            sticker.format = QStringLiteral("lottie");
            sticker.data = QString::fromUtf8(*lottie.bytes);
        }
        sticker.id = newStickerId();
        sticker.pack = packId;
        m_stickers.push_back(sticker);
        ++added;
    }
    if (added == 1)
        m_ctx.showToast(l10n::tr(QStringLiteral("Стикер добавлен")));
    else if (added > 1)
        m_ctx.showToast(l10n::tr(QStringLiteral("Добавлено стикеров: %1")).arg(added));
    // Rejections are announced only when nothing was added; with 2 added and 1 rejected the user
    // sees just the count 2. An empty file list shows nothing.
    if (added > 0) {
        saveStickers();
        emit stickersChanged();
    } else if (rejected > 0) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Нужен PNG, JPG, GIF, WEBP, HEIC, SVG или Lottie")));
    }
    co_return added;
}

} // namespace state
