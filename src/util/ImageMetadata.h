#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace util {

// Removes camera and editing metadata (location, device, comments, times) from a JPEG or PNG picture before
// upload, without re-encoding a picture it can parse. Extension "jpg"/"jpeg"/"png" (any case) selects the
// format; any other extension gives the bytes back unchanged.
//
// A picture that cannot be parsed is decoded and written anew by the image library, which carries no
// metadata over; when that fails too the result is empty (nullopt) and the picture must not be uploaded.
// Decoding may take a while for large pictures: run it off the GUI thread.
std::optional<QByteArray> stripImageMetadata(const QByteArray &bytes, const QString &extension);

// The format-level passes, without the re-encoding fallback: nullopt when the data is malformed.
std::optional<QByteArray> stripPngChunks(const QByteArray &bytes);
std::optional<QByteArray> stripJpegSegments(const QByteArray &bytes);

// The complete chunks of a PNG, closed with an IEND where the data is cut off or a chunk claims more bytes
// than follow. Hand outside bytes through it before decoding: the image library allocates a chunk's claimed
// length (up to 2 GiB) before it reads the chunk. Anything that is not a PNG comes back as it is.
QByteArray completePngChunks(const QByteArray &bytes);

} // namespace util
