/*
 * Turns the URL of a readable local file into a media record with name, size, absolute path and
 * MIME type, leaving the record's bytes unset.
 */
#include "features/common/DroppedFiles.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace common {

std::optional<model::MediaFile> droppedFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return std::nullopt;
    model::MediaFile file;
    file.name = info.fileName();
    file.size = info.size();
    file.path = info.absoluteFilePath();
    const QString mime = QMimeDatabase().mimeTypeForFile(info).name();
    file.mime = mime;
    file.isImage = mime.startsWith(QStringLiteral("image/"));
    // A PNG (image/png) becomes a photo; a type such as application/pdf matches no prefix and
    // keeps the record's default kind.
    if (file.isImage)
        file.kind = QStringLiteral("photo");
    else if (mime.startsWith(QStringLiteral("video/")))
        file.kind = QStringLiteral("video");
    else if (mime.startsWith(QStringLiteral("audio/")))
        file.kind = QStringLiteral("audio");
    return file;
}

} // namespace common
