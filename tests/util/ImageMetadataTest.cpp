/*
 * Checks that stripImageMetadata takes text, EXIF and similar blocks out of PNG and JPEG data
 * without harming the picture, and that completePngChunks ends a broken PNG after its last whole
 * chunk. The image tests start from a 16x16 picture made by encode, splice in hand-built blocks
 * from pngChunk or jpegSegment that carry kSecret, and compare the result with the untouched
 * bytes. Where damage forces a re-encode the bytes need not match, so those tests search for
 * kSecret and ask decodes instead.
 */
#include "util/ImageMetadata.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace util;

namespace {

// Bitwise CRC-32 in the reflected form PNG uses: start from all ones, shift right, invert at the
// end. An empty array gives 0.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        // char may be signed: without the cast a byte such as 0x89 would widen to 0xFFFFFF89 and
        // disturb the upper 24 bits as well.
        crc ^= static_cast<unsigned char>(ch);
        // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial
        // is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be32(quint32 v)
{
    QByteArray out(4, 0);
    qToBigEndian(v, out.data());
    return out;
}

// The length field counts the data alone, while the CRC covers type and data. Seven bytes of tIME
// data give a length of 7 and a chunk of 19 bytes.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type) + data;
    return be32(quint32(data.size())) + typed + be32(crc32(typed));
}

QByteArray encode(const char *format)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A JPEG segment length includes its own two bytes: the 28 bytes of kSecret are announced as 30,
// written 00 1E. The field has 16 bits, so content may hold at most 65533 bytes.
QByteArray jpegSegment(unsigned char marker, const QByteArray &content)
{
    QByteArray out;
    out.append(char(0xFF));
    out.append(char(marker));
    out.append(char((content.size() + 2) >> 8));
    out.append(char((content.size() + 2) & 0xFF));
    return out + content;
}

// Compares the size and not the pixels, so a lossy re-encode with slightly different colours still
// passes.
bool decodes(const QByteArray &bytes)
{
    const QImage image = QImage::fromData(bytes);
    return !image.isNull() && image.width() == 16 && image.height() == 16;
}

const QByteArray kSecret = QByteArrayLiteral("GPS 55.7558N 37.6173E SECRET");

TEST(StripPng, DropsTextExifAndTimeWithCrcsIntact)
{
    const QByteArray clean = encode("PNG");
    ASSERT_TRUE(clean.startsWith("\x89PNG"));
    // 8 bytes of signature, 12 of length, type and CRC, and 13 of IHDR data: offset 33 is the
    // first place where another chunk may stand.
    const qsizetype afterIhdr = 8 + 12 + 13;
    const QByteArray dirty = clean.left(afterIhdr) + pngChunk("tEXt", "Comment\0" + kSecret)
        + pngChunk("eXIf", "MM\0*" + kSecret) + pngChunk("tIME", QByteArray(7, 1)) + pngChunk("iTXt", kSecret)
        + pngChunk("zTXt", kSecret) + clean.mid(afterIhdr) + QByteArrayLiteral("trailing junk") + kSecret;
    ASSERT_TRUE(decodes(dirty));
    for (const char *ext : {"png", "PNG", ".png"}) {
        const auto out = stripImageMetadata(dirty, QLatin1String(ext));
        ASSERT_TRUE(out) << ext;
        EXPECT_EQ(*out, clean) << ext; // every other chunk copied byte for byte
    }
}

TEST(StripPng, MalformedIsReencodedOrRefusedNeverPassedThrough)
{
    const QByteArray clean = encode("PNG");
    const qsizetype afterIhdr = 8 + 12 + 13;
    const QByteArray withText = clean.left(afterIhdr) + pngChunk("tEXt", "Comment\0" + kSecret) + clean.mid(afterIhdr);
    // the last chunk claims more data than there is
    const QByteArray overlong = withText.left(withText.size() - 12) + be32(1000) + QByteArray("IEND");
    // cut inside the image data
    const QByteArray truncated = withText.left(withText.size() - 20);
    // Taking off 12 bytes removes exactly the empty IEND chunk. Taking off 20 also removes the CRC
    // and the last four data bytes of the chunk before it.
    for (const QByteArray &bad : {overlong, truncated}) {
        const auto out = stripImageMetadata(bad, QStringLiteral("png"));
        if (out) {
            EXPECT_FALSE(out->contains(kSecret));
            EXPECT_TRUE(decodes(*out));
        }
    }
    EXPECT_FALSE(stripImageMetadata(QByteArray("\x89PNG\r\n\x1a\n", 8) + kSecret, QStringLiteral("png")));
    EXPECT_FALSE(stripImageMetadata(kSecret, QStringLiteral("png")));
}

// The decoder allocates a chunk's claimed length before reading it: a few bytes claiming 1.9 GB must not
// reach it, and what is whole still shows.
TEST(CompletePng, ChunksClaimingMoreThanTheDataAreCutOff)
{
    const QByteArray clean = encode("PNG");
    const QByteArray iend = clean.right(12);
    const QByteArray beforeEnd = clean.left(clean.size() - 12);
    // The length is 1966080000, yet only 17 bytes follow. The explicit 17 keeps the NUL after the
    // keyword, where a plain C string would end.
    const QByteArray huge = be32(0x75300000) + QByteArray("tEXtComment\0hello", 17);
    struct Case
    {
        const char *name;
        QByteArray in;
        QByteArray out;
    };
    // Everything from the first incomplete chunk on is replaced by one IEND. When that chunk
    // stands before the pixels, only the signature, IHDR and IEND remain, although whole chunks
    // follow it. Data without the PNG signature comes back unchanged.
    const Case cases[] = {
        {"whole", clean, clean},
        {"trailing bytes after the end", clean + kSecret, clean},
        {"huge text after the pixels", beforeEnd + huge, clean},
        {"huge text before the pixels", clean.left(8 + 25) + huge + clean.mid(8 + 25), clean.left(8 + 25) + iend},
        {"cut inside a chunk header", beforeEnd + QByteArray("\0\0", 2), clean},
        {"not a png", kSecret, kSecret},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(completePngChunks(c.in), c.out) << c.name;
    }
    EXPECT_TRUE(decodes(completePngChunks(beforeEnd + huge)));
}

TEST(StripJpeg, DropsAppAndCommentSegmentsKeepsColourAndScan)
{
    const QByteArray clean = encode("JPEG");
    ASSERT_TRUE(clean.startsWith("\xFF\xD8"));
    ASSERT_TRUE(clean.endsWith("\xFF\xD9"));
    const QByteArray icc = jpegSegment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(40, 7));
    // Same marker as the colour profile, so the marker byte cannot decide what stays; the
    // identifier at the start of the content must.
    const QByteArray mpf = jpegSegment(0xE2, QByteArray("MPF\0", 4) + kSecret);
    const QByteArray exif = jpegSegment(0xE1, QByteArray("Exif\0\0", 6) + kSecret);
    const QByteArray comment = jpegSegment(0xFE, kSecret);
    const QByteArray fill("\xFF\xFF\xFF", 3); // padding before a marker

    const QByteArray body = clean.mid(2, clean.size() - 4); // between SOI and EOI
    const QByteArray dirty = clean.left(2) + fill + exif + comment + icc + mpf + body + jpegSegment(0xFE, kSecret)
        + QByteArray("\xFF\xD9", 2) + QByteArray("\xFF\xD8", 2) + exif; // an embedded preview after the end
    ASSERT_TRUE(decodes(dirty));

    for (const char *ext : {"jpg", "JPEG"}) {
        const auto out = stripImageMetadata(dirty, QLatin1String(ext));
        ASSERT_TRUE(out) << ext;
        // Only the profile is left of all that was added: the fill bytes, the comment after the
        // scan and the data behind the end marker are gone too.
        EXPECT_EQ(*out, clean.left(2) + icc + clean.mid(2)) << ext;
        EXPECT_FALSE(out->contains(kSecret));
        EXPECT_TRUE(decodes(*out));
    }
}

TEST(StripJpeg, MalformedIsReencodedOrRefused)
{
    const QByteArray clean = encode("JPEG");
    const QByteArray exif = jpegSegment(0xE1, QByteArray("Exif\0\0", 6) + kSecret);

    // stray bytes between segments: the structure does not parse, the decoder still reads the picture
    const QByteArray stray = clean.left(2) + exif + QByteArray("\x00\x11", 2) + clean.mid(2);
    const auto reencoded = stripImageMetadata(stray, QStringLiteral("jpg"));
    ASSERT_TRUE(reencoded);
    EXPECT_FALSE(reencoded->contains(kSecret));
    EXPECT_FALSE(reencoded->contains("Exif"));
    EXPECT_TRUE(decodes(*reencoded));

    // cut inside the EXIF segment: nothing to decode, so nothing to upload
    const QByteArray cut = (clean.left(2) + exif).left(20);
    EXPECT_FALSE(stripImageMetadata(cut, QStringLiteral("jpeg")));
    EXPECT_FALSE(stripImageMetadata(QByteArray("\xFF\xD8", 2), QStringLiteral("jpg")));
    EXPECT_FALSE(stripImageMetadata(kSecret, QStringLiteral("jpg")));
}

TEST(StripImageMetadata, OtherExtensionsPassThrough)
{
    // kSecret is no image at all, so getting it back shows that these extensions skip parsing.
    // "jpgx" shows that the extension must match as a whole.
    for (const char *ext : {"webp", "gif", "", "jpgx"})
        EXPECT_EQ(stripImageMetadata(kSecret, QLatin1String(ext)), kSecret) << ext;
}

} // namespace
