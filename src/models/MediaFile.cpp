/*
 * Converts one media record to JSON and back, makes altered copies of it and forms its extension
 * and size labels. toJson and fromJson share their key names, so a key changed in one must change
 * in the other. The contents in bytes and posterBytes are in neither, so a record read back has
 * none.
 */
#include "models/MediaFile.h"

#include "models/JsonReader.h"

namespace model {

Json MediaFile::toJson() const
{
    Json json = Json::object();
    json["name"] = jsonText(name);
    json["size"] = size;
    json["isImage"] = isImage;
    if (mime)
        json["mime"] = jsonText(*mime);
    if (path)
        json["path"] = jsonText(*path);
    if (url)
        json["url"] = jsonText(*url);
    json["kind"] = jsonText(kind);
    // A width or height of 0 or below gets no key, so a negative one does not survive a round
    // trip.
    if (w > 0)
        json["w"] = w;
    if (h > 0)
        json["h"] = h;
    if (poster)
        json["poster"] = jsonText(*poster);
    if (!dur.isEmpty())
        json["dur"] = jsonText(dur);
    return json;
}

std::optional<MediaFile> MediaFile::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "MediaFile");
    MediaFile file;
    file.name = in.text("name");
    file.size = in.integer("size");
    file.isImage = in.flag("isImage");
    file.mime = in.optionalText("mime");
    file.path = in.optionalText("path");
    file.url = in.optionalText("url");
    file.kind = in.text("kind", QStringLiteral("file"));
    file.w = in.integer("w");
    file.h = in.integer("h");
    file.poster = in.optionalText("poster");
    file.dur = in.text("dur");
    // The fields are read first and judged once here; on failure the half-filled record is
    // dropped.
    if (!in.finish(error))
        return std::nullopt;
    return file;
}

MediaFile MediaFile::copyWith(const Changes &changes) const
{
    // Each test asks whether a field is set, not what it holds: a size of 0 or an empty dur still
    // replaces the current one. Name, path, isImage and bytes cannot be changed this way.
    MediaFile copy = *this;
    if (changes.size)
        copy.size = *changes.size;
    if (changes.mime)
        copy.mime = changes.mime;
    if (changes.url)
        copy.url = changes.url;
    if (changes.kind)
        copy.kind = *changes.kind;
    if (changes.w)
        copy.w = *changes.w;
    if (changes.h)
        copy.h = *changes.h;
    if (changes.poster)
        copy.poster = changes.poster;
    if (changes.posterBytes)
        copy.posterBytes = changes.posterBytes;
    if (changes.dur)
        copy.dur = *changes.dur;
    return copy;
}

QString MediaFile::ext() const
{
    // The last dot decides: "a.tar.gz" gives "GZ", and ".profile" gives "PROFILE".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toUpper();
}

QString MediaFile::sizeLabel(QString (*word)(const QString &)) const
{
    const auto unit = [word](const QString &text) { return word ? word(text) : text; };
    constexpr qint64 kKilo = 1024;
    constexpr qint64 kMega = 1024 * 1024;
    if (size <= 0)
        return {};
    if (size < kKilo)
        return QString::number(size) + unit(QStringLiteral(" Б"));
    // Integer arithmetic: exact halves round away from zero, and no step can overflow.
    if (size < kMega) {
        // 1536 bytes leave a remainder of 512, and 512 * 2 reaches 1024, so the label says 2; 1535
        // bytes say 1. Just below the next unit, 1048575 bytes give 1024 here.
        const qint64 whole = size / kKilo + ((size % kKilo) * 2 >= kKilo ? 1 : 0);
        return QString::number(whole) + unit(QStringLiteral(" КБ"));
    }
    // Counts tenths, so a rounded-up remainder carries into the whole part. 1572864 bytes give 10
    // + 5 = 15, shown as "1.5"; one byte under 2 * kMega gives 10 + 10 = 20, shown as "2.0".
    const qint64 tenths = (size / kMega) * 10 + ((size % kMega) * 10 * 2 + kMega) / (2 * kMega);
    return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10) + unit(QStringLiteral(" МБ"));
}

} // namespace model
