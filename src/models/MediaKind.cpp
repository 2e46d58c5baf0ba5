/*
 * Classifies attachments from their stored kind, MIME type and the extension of their name or
 * address. The name checks run through mediaExt, which takes its segment from mediaBasename. The
 * checks on a whole MediaFile trust a stated kind first and look at types and names only when it
 * does not decide. No state is kept between calls.
 */
#include "models/MediaKind.h"

#include <QStringList>

namespace model {

namespace {

// Exact and case-sensitive: "Photo" is not "photo".
bool isKind(const QString &kind, const char *word)
{
    return kind == QLatin1String(word);
}

} // namespace

QString mediaBasename(const QString &text)
{
    QString b = text.trimmed();
    // Query and fragment go before the slash search, so a "/" inside them cannot pass for a path
    // separator: "a/b.png?x=/c" gives "b.png".
    if (const qsizetype q = b.indexOf(QLatin1Char('?')); q >= 0)
        b.truncate(q);
    if (const qsizetype h = b.indexOf(QLatin1Char('#')); h >= 0)
        b.truncate(h);
    const qsizetype slash = b.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == b.size() - 1)
        return b;
    return b.mid(slash + 1);
}

QString mediaExt(const QString &text)
{
    const QString b = mediaBasename(text);
    const qsizetype dot = b.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == b.size() - 1)
        return {};
    return b.mid(dot + 1).toLower();
}

bool nameLooksLikePhoto(const QString &text)
{
    // Entries must be lower case, as mediaExt lowers its result and the comparison is exact.
    static const QStringList exts{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("heic"),
        QStringLiteral("heif")};
    return exts.contains(mediaExt(text));
}

bool nameLooksLikeVideo(const QString &text)
{
    static const QStringList exts{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("webm"),
        QStringLiteral("mkv"), QStringLiteral("m4v"), QStringLiteral("avi"), QStringLiteral("3gp"),
        QStringLiteral("mpeg"), QStringLiteral("mpg"), QStringLiteral("wmv"), QStringLiteral("flv"),
        QStringLiteral("ogv"), QStringLiteral("ts")};
    return exts.contains(mediaExt(text));
}

bool mimeLooksLikePhoto(const std::optional<QString> &mime)
{
    // An absent type becomes empty and fails the prefix test. The exclusions match anywhere in the
    // text, so "image/svg+xml" is ruled out too.
    const QString m = mime.value_or(QString()).toLower();
    return m.startsWith(QLatin1String("image/")) && !m.contains(QLatin1String("svg"))
        && !m.contains(QLatin1String("tiff")) && !m.contains(QLatin1String("dng"));
}

QString inferredAttachmentKind(
    const QString &kind, const std::optional<QString> &mime, const QString &name, const std::optional<QString> &url)
{
    // "audio" is not settled here: with the name "clip.mp4" it becomes "video", while with
    // "song.mp3" it falls through to the last line and stays "audio".
    if (isKind(kind, "photo") || isKind(kind, "video") || isKind(kind, "file"))
        return kind;
    const QString address = url.value_or(QString());
    // A video name wins over an image type.
    if (nameLooksLikeVideo(name) || nameLooksLikeVideo(address))
        return QStringLiteral("video");
    if (mimeLooksLikePhoto(mime) || nameLooksLikePhoto(name) || nameLooksLikePhoto(address))
        return QStringLiteral("photo");
    return kind.isEmpty() ? QStringLiteral("file") : kind;
}

bool attachmentShowsAsPhoto(const MediaFile &file)
{
    // Comes before the isImage test, so an image sent as a plain "file" does not show as a photo.
    if (isKind(file.kind, "video") || isKind(file.kind, "file"))
        return false;
    if (isKind(file.kind, "photo") || file.isImage)
        return true;
    return mimeLooksLikePhoto(file.mime) || nameLooksLikePhoto(file.name)
        || nameLooksLikePhoto(file.url.value_or(QString()));
}

bool hasRenderablePhoto(const MediaFile &file)
{
    // A value that is present but empty counts as nothing to draw. The poster is not considered.
    return (file.bytes && !file.bytes->isEmpty()) || (file.url && !file.url->isEmpty())
        || (file.path && !file.path->isEmpty());
}

bool mosaicTile(const MediaFile &file)
{
    if (isKind(file.kind, "video"))
        return true;
    return attachmentShowsAsPhoto(file) && hasRenderablePhoto(file);
}

bool viewerPage(const MediaFile &file)
{
    // The result equals mosaicTile's for every file, since attachmentShowsAsPhoto also refuses
    // "file"; the two are written separately, so a change to one does not reach the other.
    if (isKind(file.kind, "file"))
        return false;
    if (isKind(file.kind, "video"))
        return true;
    return hasRenderablePhoto(file) && attachmentShowsAsPhoto(file);
}

} // namespace model
