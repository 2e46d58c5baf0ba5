#pragma once

#include "models/MediaFile.h"

#include <QString>

#include <optional>

namespace model {

// How a media file of a message is treated: photo, video or plain file, album tile, media-viewer page. Every
// view and the wire mapping classify files here, so a file is the same kind everywhere. Absent texts count as
// empty; nothing here fails.

// The last path segment of a name or address, without query or fragment; a trailing "/" keeps the whole text.
QString mediaBasename(const QString &text);
// The lower-case extension of that segment, or empty.
QString mediaExt(const QString &text);
bool nameLooksLikePhoto(const QString &text);
bool nameLooksLikeVideo(const QString &text);
// An image type the app can draw: not SVG, TIFF or DNG.
bool mimeLooksLikePhoto(const std::optional<QString> &mime);
// The kind to store for an attachment: a stated "photo", "video" or "file" stays; a video name wins over an image
// type; an unknown stated kind stays when nothing else decides; otherwise "file".
QString inferredAttachmentKind(
    const QString &kind, const std::optional<QString> &mime, const QString &name, const std::optional<QString> &url);

bool attachmentShowsAsPhoto(const MediaFile &file);
// Bytes in memory, an address or a local path: something to draw.
bool hasRenderablePhoto(const MediaFile &file);
// A tile of the photo/video album; a video is one even with nothing to draw yet.
bool mosaicTile(const MediaFile &file);
// The file opens as a page of the media viewer.
bool viewerPage(const MediaFile &file);

} // namespace model
