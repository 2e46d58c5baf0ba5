// Raster normalisation for stickers and custom emoji: GIF and PNG pass untouched, other formats become PNG
// (HEIC through libheif), and the signature tests stop at their minimum lengths.
#include "services/stickers/StickerRaster.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFuture>
#include <QImage>

using namespace services;

namespace {

QByteArray encoded(const char *format, int w = 8, int h = 6)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 90, 255));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return out;
}

// A 64 x 64 HEIC picture made once with libheif's HEVC encoder; encoding here would pull x265 into the
// run, and it keeps allocations of its own past exit.
QByteArray heicPicture()
{
    QFile file(QStringLiteral(TALVIK_TEST_DATA_DIR "/plain.heic"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(StickerRasterTest, GifAndPngStayAsTheyAreOtherFormatsBecomePng)
{
    struct Case
    {
        const char *what;
        QByteArray input;
        const char *ext; // "" = nothing
        bool unchanged;
    };
    // Qt writes no GIF: a 1 x 1 one by hand.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00"
                         "\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
        35);
    const QByteArray animatedPng = encoded("PNG") + QByteArray("acTL-pretend"); // any bytes after the signature
    const Case cases[] = {
        {"GIF", gif, "gif", true},
        {"anything starting GIF", QByteArray("GIF89a not really a picture"), "gif", true},
        {"exactly GIF", QByteArray("GIF"), "gif", true},
        {"PNG, also animated", animatedPng, "png", true},
        {"JPEG", encoded("JPEG"), "png", false},
        {"WebP", encoded("WEBP"), "png", false},
        {"BMP", encoded("BMP"), "png", false},
        {"three bytes of a PNG signature", QByteArray("\x89PN"), "", false},
        {"empty", QByteArray(), "", false},
        {"not a picture", QByteArray("hello, this is text"), "", false},
        {"HEIC brand over junk",
            QByteArray("\0\0\0\x18"
                       "ftypheic"
                       "junkjunkjunk",
                24),
            "", false},
    };
    for (const auto &c : cases) {
        const auto result = normalizeStickerRaster(c.input);
        if (!*c.ext) {
            EXPECT_FALSE(result) << c.what;
            continue;
        }
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->ext, QString::fromLatin1(c.ext)) << c.what;
        if (c.unchanged) {
            EXPECT_EQ(result->bytes, c.input) << c.what;
        } else {
            EXPECT_TRUE(isPngBytes(result->bytes)) << c.what;
            const QImage back = QImage::fromData(result->bytes, "PNG");
            EXPECT_EQ(back.size(), QSize(8, 6)) << c.what;
        }
    }
}

TEST(StickerRasterTest, HeicGoesThroughLibheifOrGivesNothing)
{
    const QByteArray heic = heicPicture();
    ASSERT_FALSE(heic.isEmpty());
    ASSERT_TRUE(isHeicBytes(heic));
    const auto png = normalizeStickerRaster(heic);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->ext, QStringLiteral("png"));
    EXPECT_EQ(QImage::fromData(png->bytes, "PNG").size(), QSize(64, 64));
    const auto jpeg = heicToJpeg(heic);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(QImage::fromData(*jpeg, "JPEG").size(), QSize(64, 64));
    EXPECT_FALSE(heicToJpeg(encoded("JPEG"))) << "a JPEG is not converted";
    EXPECT_FALSE(heicToJpeg(QByteArray("\0\0\0\x18"
                                       "ftyphei",
        11)))
        << "11 bytes are too short";
}

TEST(StickerRasterTest, SignaturesAndUploadExtensions)
{
    struct Case
    {
        QByteArray bytes;
        const char *ext;
    };
    const Case cases[] = {
        {QByteArray("\xFF\xD8\xFF", 3), "jpg"},
        {QByteArray("\xFF\xD8", 2), "png"}, // too short for a JPEG
        {QByteArray("\x89PNG", 4), "png"},
        {QByteArray("GIF89a", 6), "gif"},
        {QByteArray("GIF89", 5), "png"}, // too short for a GIF
        {QByteArray("RIFF\0\0\0\0WEBP", 12), "webp"},
        {QByteArray("RIFF\0\0\0\0WEB", 11), "png"},
        {QByteArray("BM\0\0", 4), "png"},
        {QByteArray(), "png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rasterExt(c.bytes), QString::fromLatin1(c.ext)) << c.bytes.toHex().toStdString();

    EXPECT_TRUE(isGifBytes(QByteArray("GIF")));
    EXPECT_FALSE(isGifBytes(QByteArray("GI")));
    EXPECT_TRUE(isPngBytes(QByteArray("\x89PNG")));
    EXPECT_FALSE(isPngBytes(QByteArray("\x89PN")));

    const QByteArray mif1("\0\0\0\x18"
                          "ftypmif1",
        12);
    EXPECT_TRUE(looksLikeHeic(nullptr, QStringLiteral("IMG_1.HEIC")));
    EXPECT_TRUE(looksLikeHeic(&mif1, QStringLiteral("photo.jpg")));
    EXPECT_FALSE(looksLikeHeic(nullptr, QStringLiteral("photo.jpg")));
    const QByteArray shortBrand("\0\0\0\x18"
                                "ftypmif",
        11);
    EXPECT_FALSE(looksLikeHeic(&shortBrand, QStringLiteral("photo.jpg")));
}

TEST(StickerRasterTest, DecodingRefusesPicturesPastTheAllocationLimitOnAWorker)
{
    // A BMP header that claims 20000 x 20000 pixels (1.6 GB of pixels) over a few bytes of data.
    QByteArray bmp = encoded("BMP", 2, 2);
    auto put32 = [&](int at, qint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put32(18, 20000);
    put32(22, 20000);
    QFuture<std::optional<NormalizedRaster>> future = normalizeStickerRasterAsync(bmp);
    future.waitForFinished();
    EXPECT_FALSE(future.result());
    // A real one within the limit goes through the same worker.
    QFuture<std::optional<NormalizedRaster>> ok = normalizeStickerRasterAsync(encoded("BMP", 40, 30));
    ok.waitForFinished();
    ASSERT_TRUE(ok.result());
    EXPECT_EQ(QImage::fromData(ok.result()->bytes).size(), QSize(40, 30));
}
