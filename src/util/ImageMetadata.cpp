#include "util/ImageMetadata.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstring>

namespace util {

namespace {

constexpr unsigned char kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

quint32 be32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

int be16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (int(u[0]) << 8) | int(u[1]);
}

bool droppedPngChunk(const char *type)
{
    for (const char *t : {"eXIf", "tEXt", "zTXt", "iTXt", "tIME"}) {
        if (std::memcmp(type, t, 4) == 0)
            return true;
    }
    return false;
}

// APP2 "ICC_PROFILE" and APP14 "Adobe" only describe colour; every other APPn and COM segment goes.
bool droppedJpegSegment(unsigned char marker, const char *content, qsizetype contentSize)
{
    const auto startsWith
        = [&](const char *id, qsizetype n) { return contentSize >= n && std::memcmp(content, id, size_t(n)) == 0; };
    if (marker == 0xE2 && startsWith("ICC_PROFILE\0", 12))
        return false;
    if (marker == 0xEE && startsWith("Adobe", 5))
        return false;
    return (marker >= 0xE1 && marker <= 0xEF) || marker == 0xFE;
}

bool standaloneMarker(unsigned char marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Index of the next marker at or after i (where its run of fill bytes starts), or size. 0xFF 0x00 and the
// restart markers belong to the entropy-coded data. Leaving the fill bytes out of the data keeps a later pass
// from gluing a lone 0xFF to whatever follows a dropped segment.
qsizetype nextMarker(const QByteArray &bytes, qsizetype i)
{
    const qsizetype n = bytes.size();
    const char *d = bytes.constData();
    while (i < n) {
        const void *hit = std::memchr(d + i, 0xFF, size_t(n - i));
        if (!hit)
            return n;
        i = static_cast<const char *>(hit) - d;
        qsizetype last = i; // last 0xFF of the run
        while (last + 1 < n && static_cast<unsigned char>(d[last + 1]) == 0xFF)
            ++last;
        if (last + 1 >= n)
            return n;
        const auto next = static_cast<unsigned char>(d[last + 1]);
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            i = last + 2;
            continue;
        }
        return i;
    }
    return n;
}

std::optional<QByteArray> reencode(const QByteArray &bytes, bool png)
{
    QBuffer in;
    in.setData(completePngChunks(bytes)); // by content: the extension may not match the data
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    reader.setAutoTransform(true); // the orientation tag goes with the metadata, so apply it to the pixels
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return std::nullopt;
    // A fresh image from the pixels alone: a copy would keep the texts read from the file.
    QImage clean(decoded.constBits(), decoded.width(), decoded.height(), decoded.bytesPerLine(), decoded.format());
    clean.setColorTable(decoded.colorTable());
    clean = clean.copy();
    clean.setColorSpace(decoded.colorSpace());

    QByteArray encoded;
    QBuffer out(&encoded);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, png ? "png" : "jpeg");
    if (!png)
        writer.setQuality(92);
    if (!writer.write(clean))
        return std::nullopt;
    out.close();
    // Whatever the writer added on its own goes through the same filter.
    return png ? stripPngChunks(encoded) : stripJpegSegments(encoded);
}

} // namespace

QByteArray completePngChunks(const QByteArray &bytes)
{
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), kPngSignature, 8) != 0)
        return bytes;
    qsizetype pos = 8;
    while (bytes.size() - pos >= 12) {
        const quint64 end = quint64(pos) + 12 + be32(bytes.constData() + pos);
        if (end > quint64(bytes.size()))
            break;
        if (std::memcmp(bytes.constData() + pos + 4, "IEND", 4) == 0)
            return bytes.left(qsizetype(end));
        pos = qsizetype(end);
    }
    return bytes.left(pos) + QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
}

std::optional<QByteArray> stripPngChunks(const QByteArray &bytes)
{
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), kPngSignature, 8) != 0)
        return std::nullopt;
    QByteArray out;
    out.reserve(bytes.size());
    out.append(bytes.constData(), 8);
    qsizetype pos = 8;
    const qsizetype n = bytes.size();
    while (n - pos >= 8) {
        const char *chunk = bytes.constData() + pos;
        const quint64 end = quint64(pos) + 12 + be32(chunk);
        if (end > quint64(n))
            return std::nullopt;
        const char *type = chunk + 4;
        if (!droppedPngChunk(type))
            out.append(chunk, qsizetype(end) - pos);
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        pos = qsizetype(end);
    }
    return out;
}

std::optional<QByteArray> stripJpegSegments(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    const char *d = bytes.constData();
    const auto at = [d](qsizetype i) { return static_cast<unsigned char>(d[i]); };
    if (n < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return std::nullopt;
    QByteArray out;
    out.reserve(n);
    out.append(d, 2);
    qsizetype pos = 2;
    bool inScan = false;
    while (pos < n) {
        if (inScan) {
            // Entropy-coded data runs to the next real marker; the segments after it (more scans, tables,
            // and in some files comments) are filtered like the ones before. A scan cut short keeps what
            // there is.
            const qsizetype next = nextMarker(bytes, pos);
            out.append(d + pos, next - pos);
            pos = next;
            if (pos >= n)
                break;
        }
        if (at(pos) != 0xFF)
            return std::nullopt;
        // Fill bytes: any number of 0xFF may pad the space before a marker.
        while (pos + 1 < n && at(pos + 1) == 0xFF)
            ++pos;
        if (n - pos < 2)
            break;
        const unsigned char marker = at(pos + 1);
        if (marker == 0xD9) { // end of image: whatever follows (embedded previews with their own EXIF) goes
            out.append(d + pos, 2);
            break;
        }
        if (standaloneMarker(marker)) {
            out.append(d + pos, 2);
            pos += 2;
            continue;
        }
        if (n - pos < 4)
            break; // a marker cut short carries nothing worth keeping
        const int length = be16(d + pos + 2);
        const qsizetype end = pos + 2 + length;
        if (length < 2 || end > n)
            return std::nullopt;
        if (!droppedJpegSegment(marker, d + pos + 4, length - 2))
            out.append(d + pos, end - pos);
        pos = end;
        if (marker == 0xDA)
            inScan = true;
    }
    if (out.size() == 2)
        return std::nullopt; // nothing but the start marker: no picture in it
    return out;
}

std::optional<QByteArray> stripImageMetadata(const QByteArray &bytes, const QString &extension)
{
    QString ext = extension.toLower();
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    const bool png = ext == u"png";
    const bool jpeg = ext == u"jpg" || ext == u"jpeg";
    if (!png && !jpeg)
        return bytes;
    const auto stripped = png ? stripPngChunks(bytes) : stripJpegSegments(bytes);
    if (stripped)
        return stripped;
    return reencode(bytes, png);
}

} // namespace util
