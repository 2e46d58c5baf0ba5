/*
 * Finds title, artist and cover by walking the tag structures of three containers over one
 * borrowed view of the bytes. extractTrackTags tries ID3, then FLAC, then MP4, and the first
 * reader with a non-empty result decides; a FLAC file behind an ID3 tag therefore reaches the FLAC
 * reader only when that tag gave nothing. The readers share the bounds check, the number decoders
 * and the text and image filters. When a length does not fit its range they stop there and keep
 * what was already collected.
 */
#include "services/tags/TrackTags.h"

#include <QStringDecoder>

#include <exception>

namespace services {

namespace {

// Every reader checks offsets against the end of its range before it reads; sizes are 64-bit so that
// adding a 32-bit length never wraps.
using Pos = qint64;

// A view that owns nothing: the memory must outlive it. at() does no checking, so callers
// establish the range first, through has() or an equivalent comparison.
struct Bytes
{
    const uchar *p;
    Pos n;
    uchar at(Pos i) const { return p[i]; }
    // `end` is exclusive and may be tighter than `n`, which keeps a nested block from reading into
    // its neighbour. From 10, count 4 fits an end of 14 but not 13.
    bool has(Pos from, Pos count, Pos end) const { return from >= 0 && count >= 0 && from + count <= end; }
};

quint32 be32(const Bytes &b, Pos i)
{
    return quint32(b.at(i)) << 24 | quint32(b.at(i + 1)) << 16 | quint32(b.at(i + 2)) << 8 | quint32(b.at(i + 3));
}

// Vorbis comment lengths use this order; the FLAC picture block and MP4 atoms use be32.
quint32 le32(const Bytes &b, Pos i)
{
    return quint32(b.at(i)) | quint32(b.at(i + 1)) << 8 | quint32(b.at(i + 2)) << 16 | quint32(b.at(i + 3)) << 24;
}

// Four bytes of seven useful bits each, the top bit ignored: 00 00 02 01 is 2 * 128 + 1 = 257. The
// result stays below 2^28.
quint32 synchsafe(const Bytes &b, Pos i)
{
    return quint32(b.at(i) & 0x7F) << 21 | quint32(b.at(i + 1) & 0x7F) << 14 | quint32(b.at(i + 2) & 0x7F) << 7
        | quint32(b.at(i + 3) & 0x7F);
}

bool looksLikeImage(const Bytes &b, Pos start, Pos end)
{
    // The length test also keeps the four signature reads in range, so callers may pass any start
    // up to the end, or past it.
    if (end - start <= 8)
        return false;
    if (b.at(start) == 0xFF && b.at(start + 1) == 0xD8)
        return true;
    return b.at(start) == 0x89 && b.at(start + 1) == 0x50 && b.at(start + 2) == 0x4E && b.at(start + 3) == 0x47;
}

QByteArray slice(const Bytes &b, Pos start, Pos end)
{
    return QByteArray(reinterpret_cast<const char *>(b.p + start), end - start);
}

// Zero bytes used as terminators or padding are dropped before trimming. Blank text counts as
// missing, so a later frame or comment can still supply the field.
std::optional<QString> clean(QString text)
{
    text.remove(QChar(0));
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// UTF-8 with malformed sequences replaced; a leading byte-order mark stays a character.
QString utf8(const Bytes &b, Pos start, Pos end)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(b.p + start, end - start));
}

// Reads `len` bytes without a bounds check; the caller must know that they are there.
bool matches(const Bytes &b, Pos i, const char *id, int len)
{
    for (int k = 0; k < len; ++k) {
        if (b.at(i + k) != uchar(id[k]))
            return false;
    }
    return true;
}

// The first byte names the encoding: 0 is Latin-1, 1 is UTF-16 with a byte-order mark, 2 is
// big-endian UTF-16 without one, and anything else is read as UTF-8.
std::optional<QString> id3Text(const Bytes &b, Pos start, Pos end)
{
    if (start >= end)
        return std::nullopt;
    const uchar encoding = b.at(start);
    Pos i = start + 1;
    QString text;
    switch (encoding) {
    case 0:
        text = QString::fromLatin1(reinterpret_cast<const char *>(b.p + i), end - i);
        break;
    case 1:
    case 2: {
        bool little = false;
        if (encoding == 1) {
            if (end - i < 2)
                return std::nullopt;
            // Only FF FE selects little-endian; any other pair means big-endian. Both bytes are
            // skipped either way.
            little = b.at(i) == 0xFF && b.at(i + 1) == 0xFE;
            i += 2;
        }
        text.reserve(int((end - i) / 2));
        // Units are appended as they come, so surrogate pairs stay together; an odd last byte is
        // ignored.
        for (; i + 2 <= end; i += 2) {
            const char16_t unit = little ? char16_t(b.at(i) | b.at(i + 1) << 8) : char16_t(b.at(i) << 8 | b.at(i + 1));
            text.append(QChar(unit));
        }
        break;
    }
    default:
        text = utf8(b, i, end);
        break;
    }
    return clean(std::move(text));
}

// Index of the first 0 byte in [from, end), or -1.
Pos findZero(const Bytes &b, Pos from, Pos end)
{
    for (Pos i = from; i < end; ++i) {
        if (b.at(i) == 0)
            return i;
    }
    return -1;
}

// Index of the first 0x00 0x00 pair at an even distance from `from`, or -1.
Pos findWideZero(const Bytes &b, Pos from, Pos end)
{
    // Stepping by whole units avoids a false match across two characters: in 41 00 00 01,
    // little-endian "A" and U+0100, the zeros at offsets 1 and 2 are no terminator.
    for (Pos i = from; i + 1 < end; i += 2) {
        if (b.at(i) == 0 && b.at(i + 1) == 0)
            return i;
    }
    return -1;
}

std::optional<TrackTags> id3Tags(const Bytes &b)
{
    if (b.n < 10 || !matches(b, 0, "ID3", 3))
        return std::nullopt;
    const int version = b.at(3);
    const uchar flags = b.at(5);
    // The stored size leaves out the 10-byte header, so 257 puts the end at 267. Clamping to the
    // data lets a cut-off file still yield its complete frames.
    const Pos tagEnd = std::min<Pos>(Pos(synchsafe(b, 6)) + 10, b.n);
    Pos pos = 10;
    // Skips the extended header. Before version 4 its size excludes the four size bytes, from
    // version 4 it includes them: a stored 6 leads to 20 in the first case and to 16 in the
    // second. The tagEnd test guarantees bytes 10 to 13.
    if ((flags & 0x40) && tagEnd > 13)
        pos = version < 4 ? 10 + 4 + Pos(be32(b, 10)) : 10 + Pos(synchsafe(b, 10));

    TrackTags tags;
    const bool v2 = version == 2;
    const Pos header = v2 ? 6 : 10;
    // A zero where a frame id should start is the padding after the last frame.
    while (pos + header <= tagEnd && b.at(pos) != 0) {
        Pos size = 0;
        // Version 2 frames have a 3-letter id and a 3-byte size; later ones have four bytes of
        // each plus two flag bytes. Version 4 sizes are synchsafe, version 3 sizes are plain.
        if (v2)
            size = Pos(b.at(pos + 3)) << 16 | Pos(b.at(pos + 4)) << 8 | Pos(b.at(pos + 5));
        else
            size = version < 4 ? Pos(be32(b, pos + 4)) : Pos(synchsafe(b, pos + 4));
        // An empty frame or one running past the tag ends the walk, because the next frame's
        // position can no longer be relied on.
        if (size == 0 || pos + header + size > tagEnd)
            break;
        const Pos body = pos + header;
        const Pos end = body + size;
        if (v2 ? matches(b, pos, "TT2", 3) : matches(b, pos, "TIT2", 4)) {
            if (!tags.title)
                tags.title = id3Text(b, body, end);
        } else if (v2 ? matches(b, pos, "TP1", 3) : matches(b, pos, "TPE1", 4)) {
            if (!tags.artist)
                tags.artist = id3Text(b, body, end);
        } else if (v2 && matches(b, pos, "PIC", 3)) {
            // Five bytes precede the description: encoding, a three-letter image format and the
            // picture type.
            if (!tags.cover && body + 5 <= end) {
                const Pos zero = findZero(b, body + 5, end);
                if (zero >= 0 && looksLikeImage(b, zero + 1, end))
                    tags.cover = slice(b, zero + 1, end);
            }
        } else if (!v2 && matches(b, pos, "APIC", 4)) {
            if (!tags.cover && body < end) {
                const uchar encoding = b.at(body);
                const Pos mimeEnd = findZero(b, body + 1, end);
                // The MIME type ends with a single zero whatever the encoding. One more byte, the
                // picture type, must fit before the description starts.
                if (mimeEnd >= 0 && mimeEnd + 2 <= end) {
                    const Pos desc = mimeEnd + 2; // after the picture type
                    const bool wide = encoding == 1 || encoding == 2;
                    // The encoding byte governs only the description: UTF-16 ends with two zero
                    // bytes, the others with one, and the picture starts right after them.
                    const Pos descEnd = wide ? findWideZero(b, desc, end) : findZero(b, desc, end);
                    const Pos image = descEnd < 0 ? -1 : descEnd + (wide ? 2 : 1);
                    if (image >= 0 && looksLikeImage(b, image, end))
                        tags.cover = slice(b, image, end);
                }
            }
        }
        pos = end;
    }
    return tags;
}

// Reads a FLAC picture block, used both for a native block and for one embedded in a comment. With
// a start of 0, a 10-byte MIME type and no description, p goes 4, 18, 22, then 38 for the data
// length and 42 for the picture.
std::optional<QByteArray> flacPicture(const Bytes &b, Pos start, Pos end)
{
    Pos p = start;
    if (!b.has(p, 8, end))
        return std::nullopt;
    p += 4;
    p += 4 + Pos(be32(b, p)); // MIME type
    if (!b.has(p, 4, end))
        return std::nullopt;
    p += 4 + Pos(be32(b, p)); // description
    // Four 32-bit picture properties and the 32-bit data length make 20 bytes.
    if (!b.has(p, 20, end))
        return std::nullopt;
    p += 16; // width, height, colour depth, colour count
    const Pos length = be32(b, p);
    p += 4;
    if (length == 0 || !b.has(p, length, end) || !looksLikeImage(b, p, p + length))
        return std::nullopt;
    return slice(b, p, p + length);
}

// Needs at least four bytes between `start` and `end`, since the vendor length is read unchecked;
// flacTags makes sure of that.
void vorbisComments(const Bytes &b, Pos start, Pos end, TrackTags &tags)
{
    Pos p = start;
    p += 4 + Pos(le32(b, p)); // vendor string
    if (!b.has(p, 4, end))
        return;
    const quint32 count = le32(b, p);
    p += 4;
    // The stored count may exceed what the block holds; the bounds checks end the loop then.
    for (quint32 i = 0; i < count; ++i) {
        if (!b.has(p, 4, end))
            break;
        const Pos length = le32(b, p);
        p += 4;
        if (!b.has(p, length, end))
            break;
        const QString comment = utf8(b, p, p + length);
        p += length;
        const qsizetype eq = comment.indexOf(QLatin1Char('='));
        // The first '=' splits name from value, so values may contain more of them. Entries with
        // no '=' or an empty name are skipped.
        if (eq < 1)
            continue;
        const QString key = comment.left(eq).toUpper();
        const std::optional<QString> value = clean(comment.mid(eq + 1));
        if (key == QLatin1String("TITLE")) {
            if (!tags.title)
                tags.title = value;
        } else if (key == QLatin1String("ARTIST")) {
            if (!tags.artist)
                tags.artist = value;
        } else if (key == QLatin1String("METADATA_BLOCK_PICTURE") && !tags.cover && value) {
            const auto decoded
                = QByteArray::fromBase64Encoding(value->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                continue;
            // `inner` borrows the decoded bytes, which live until the end of this branch;
            // flacPicture returns a copy of the picture.
            const Bytes inner{reinterpret_cast<const uchar *>(decoded.decoded.constData()), decoded.decoded.size()};
            tags.cover = flacPicture(inner, 0, inner.n);
        }
    }
}

std::optional<TrackTags> flacTags(const Bytes &b)
{
    Pos start = 0;
    // Jumps over a leading ID3 tag by its stored size plus header. A size past the end of the data
    // is caught by the next check.
    if (b.n >= 11 && matches(b, 0, "ID3", 3))
        start = Pos(synchsafe(b, 6)) + 10;
    if (!b.has(start, 4, b.n) || !matches(b, start, "fLaC", 4))
        return std::nullopt;
    TrackTags tags;
    Pos pos = start + 4;
    while (b.has(pos, 4, b.n)) {
        const uchar header = b.at(pos);
        const Pos length = Pos(b.at(pos + 1)) << 16 | Pos(b.at(pos + 2)) << 8 | Pos(b.at(pos + 3));
        const Pos body = pos + 4;
        if (!b.has(body, length, b.n))
            break;
        // The top bit marks the last metadata block and the other seven give the type: 4 is the
        // Vorbis comments, 6 a picture.
        const int type = header & 0x7F;
        if (type == 4 && length >= 4)
            vorbisComments(b, body, body + length, tags);
        else if (type == 6 && !tags.cover)
            tags.cover = flacPicture(b, body, body + length);
        if (header & 0x80)
            break;
        pos = body + length;
    }
    return tags;
}

struct Atom
{
    Pos content;
    Pos end;
};

// The first atom of `type` among the atoms of [from, to).
std::optional<Atom> findAtom(const Bytes &b, Pos from, Pos to, const char *type)
{
    Pos pos = from;
    while (b.has(pos, 8, to)) {
        Pos size = be32(b, pos);
        Pos header = 8;
        // A size of 1 announces a 64-bit size after the type, making the header 16 bytes. Only
        // sizes whose upper half is zero are followed.
        if (size == 1) {
            if (!b.has(pos, 16, to) || be32(b, pos + 8) != 0)
                break;
            size = be32(b, pos + 12);
            header = 16;
        }
        // The minimum size guarantees that `pos` advances. Size 0, which in MP4 means "to the end
        // of the file", ends the search too.
        if (size < 8 || size < header || !b.has(pos, size, to))
            break;
        if (matches(b, pos + 4, type, 4))
            return Atom{pos + header, pos + size};
        pos += size;
    }
    return std::nullopt;
}

// The value of an ilst item sits in a "data" atom behind 16 bytes: size, type, value type and
// locale. A size of 21 therefore holds a 5-byte value.
std::optional<Atom> dataPayload(const Bytes &b, Pos from, Pos to)
{
    Pos pos = from;
    while (b.has(pos, 8, to)) {
        const Pos size = be32(b, pos);
        if (size < 16 || !b.has(pos, size, to))
            break;
        if (matches(b, pos + 4, "data", 4))
            return Atom{pos + 16, pos + size};
        pos += size;
    }
    return std::nullopt;
}

std::optional<TrackTags> mp4Tags(const Bytes &b)
{
    if (b.n < 12 || !matches(b, 4, "ftyp", 4))
        return std::nullopt;
    Atom range{0, b.n};
    // Each step searches only inside the atom found before it, so `range` narrows until it spans
    // the ilst items.
    for (const char *step : {"moov", "udta", "meta", "ilst"}) {
        const auto atom = findAtom(b, range.content, range.end, step);
        if (!atom)
            return std::nullopt;
        range = *atom;
        if (qstrcmp(step, "meta") == 0) {
            // Unlike the other three, "meta" carries four bytes before its child atoms; without
            // the skip its first child would be misread.
            range.content += 4; // version and flags
            if (range.content > range.end)
                return std::nullopt;
        }
    }
    TrackTags tags;
    // These names have no terminating zero and may only be compared by their length of 4.
    static const char kName[] = {char(0xA9), 'n', 'a', 'm'};
    static const char kArtist[] = {char(0xA9), 'A', 'R', 'T'};
    Pos pos = range.content;
    while (b.has(pos, 8, range.end)) {
        const Pos size = be32(b, pos);
        if (size < 8 || !b.has(pos, size, range.end))
            break;
        const auto payload = dataPayload(b, pos + 8, pos + size);
        if (payload) {
            if (matches(b, pos + 4, kName, 4)) {
                if (!tags.title)
                    tags.title = clean(utf8(b, payload->content, payload->end));
            } else if (matches(b, pos + 4, kArtist, 4)) {
                if (!tags.artist)
                    tags.artist = clean(utf8(b, payload->content, payload->end));
            } else if (matches(b, pos + 4, "covr", 4) && looksLikeImage(b, payload->content, payload->end)) {
                tags.cover = slice(b, payload->content, payload->end);
            }
        }
        pos += size;
    }
    return tags;
}

} // namespace

TrackTags extractTrackTags(QByteArrayView bytes)
{
    const Bytes b{reinterpret_cast<const uchar *>(bytes.data()), bytes.size()};
    try {
        for (auto reader : {id3Tags, flacTags, mp4Tags}) {
            const std::optional<TrackTags> tags = reader(b);
            // No value means another format, empty tags mean a known format with nothing usable;
            // both let the next reader try.
            if (tags && !tags->isEmpty())
                return *tags;
        }
    } catch (const std::exception &) {
        // Out of memory on a huge cover: no tags rather than a failure.
    }
    return {};
}

} // namespace services
