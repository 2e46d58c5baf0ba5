#include "features/stickers/StickerFiles.h"

#include "features/common/DroppedFiles.h"
#include "state/stickers/StickerState.h"

#include <QFile>
#include <QVariantMap>

namespace stickers {

namespace {

constexpr qint64 kMaxStickerFileBytes = 16 * 1024 * 1024;

} // namespace

std::optional<model::MediaFile> readStickerFile(const QUrl &url)
{
    auto file = common::droppedFile(url);
    if (!file || file->size > kMaxStickerFileBytes)
        return std::nullopt;
    QFile f(*file->path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    file->bytes = f.read(kMaxStickerFileBytes + 1);
    if (file->bytes->size() > kMaxStickerFileBytes)
        return std::nullopt;
    return file;
}

QList<model::MediaFile> readStickerFiles(const QList<QUrl> &urls)
{
    QList<model::MediaFile> files;
    for (const QUrl &url : urls) {
        if (auto file = readStickerFile(url))
            files.append(*file);
    }
    return files;
}

QVariantMap stickerPreview(const model::MediaFile &file)
{
    const QByteArray bytes = file.bytes.value_or(QByteArray());
    const QString lower = file.name.toLower();
    QString format = state::stickerFileFormat(file.name, file.mime.value_or(QString()), bytes);
    if (format != QStringLiteral("image"))
        format = lower.endsWith(QLatin1String(".json")) || lower.endsWith(QLatin1String(".tgs"))
            ? QStringLiteral("lottie")
            : QStringLiteral("svg");
    const QString data
        = format == QStringLiteral("image") ? QString::fromLatin1(bytes.toBase64()) : QString::fromUtf8(bytes);
    return {{QStringLiteral("format"), format}, {QStringLiteral("data"), data}, {QStringLiteral("name"), file.name}};
}

} // namespace stickers
