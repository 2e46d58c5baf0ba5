#pragma once

#include "models/MediaFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace state {

// Files the user picks or drops become MediaFile records here, with the tables that decide a file's type, whether
// it is an image and which extension its upload gets. Free functions without state.
namespace intake {

inline constexpr qint64 kReadLimitBytes = 16 * 1024 * 1024; // picked media read into memory up to this size
inline constexpr int kSniffBytes = 12;

// MIME of a photo or video extension (any case); none for others.
std::optional<QString> mimeFromExt(const QString &ext);
// The given MIME when not empty, else the audio MIME of the name's extension; none otherwise.
std::optional<QString> inferredAudioMime(const QString &name, const std::optional<QString> &given = std::nullopt);
// The file's own extension (lower case), else the one of its MIME, else "bin".
QString uploadExtFor(const model::MediaFile &file);
// The MIME that the first bytes name (12 bytes at least); none otherwise.
std::optional<QString> sniffImageMime(const QByteArray &head);
// Whether the first bytes are a JPEG, PNG, GIF, BMP or WebP picture (12 bytes at least).
bool sniffRaster(const QByteArray &head);
// The image test: the MIME, then the extension, the name and the content decide, in that order.
bool looksLikeImage(const QByteArray &head, const std::optional<QString> &mime, const QString &name,
    const std::optional<QString> &extension = std::nullopt, bool mediaOnly = false);
bool isVideoExt(const QString &ext);
// MIME "audio/..." or an audio extension (MP3, M4A, AAC, FLAC, OGG, OPUS, WAV, WMA, AIFF, ALAC).
bool isAudioFile(const model::MediaFile &file);

// A local file as a record. Only its first bytes are read to tell its type; the whole file is read only when
// `readBytes` is set and it is at most kReadLimitBytes, so a large file is never held in memory here and the
// send limits apply to its size first. A file that cannot be opened keeps its path and no bytes.
model::MediaFile fromLocalFile(const QString &path, bool mediaOnly = false, bool readBytes = false);

} // namespace intake

} // namespace state
