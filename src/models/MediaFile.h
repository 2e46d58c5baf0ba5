#pragma once

#include "models/Json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace model {

// One photo, video, audio file or document of a message. The byte contents live only while a picked file
// is previewed and uploaded; they are never stored.
struct MediaFile
{
    QString name;
    qint64 size = 0; // bytes
    bool isImage = false;
    std::optional<QString> mime;
    std::optional<QByteArray> bytes;
    std::optional<QString> path;
    std::optional<QString> url;
    QString kind = QStringLiteral("file"); // "photo", "video", "audio" or "file"
    qint64 w = 0;
    qint64 h = 0;
    std::optional<QString> poster;
    std::optional<QByteArray> posterBytes;
    QString dur;

    // Fields a copy may replace; an unset one keeps the current value, so nothing is cleared this way.
    struct Changes
    {
        std::optional<qint64> size = std::nullopt;
        std::optional<QString> mime = std::nullopt;
        std::optional<QString> url = std::nullopt;
        std::optional<QString> kind = std::nullopt;
        std::optional<qint64> w = std::nullopt;
        std::optional<qint64> h = std::nullopt;
        std::optional<QString> poster = std::nullopt;
        std::optional<QByteArray> posterBytes = std::nullopt;
        std::optional<QString> dur = std::nullopt;
    };

    Json toJson() const;
    static std::optional<MediaFile> fromJson(const Json &json, QString *error = nullptr);
    MediaFile copyWith(const Changes &changes) const;

    // The extension after the last ".", upper-cased; empty without a dot or with a trailing one.
    QString ext() const;
    // "512 Б", "2 КБ", "1.5 МБ"; empty for 0 or less. Halves round away from zero.
    // `word` gives a unit (" КБ") in the interface language; none: as written.
    QString sizeLabel(QString (*word)(const QString &) = nullptr) const;

    bool operator==(const MediaFile &) const = default;
};

} // namespace model
