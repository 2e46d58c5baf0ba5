/*
 * Checks how pictures and videos are made ready for sending. Pictures are encoded in memory and
 * read back, and JPEG headers are also built byte by byte so that broken ones can be tried. Video
 * tests run prepareVideo against a shell script that records its arguments, and once against the
 * real ffmpeg. The video fixture points TMPDIR at a folder of its own, so leftover work folders
 * can be counted before and after a run.
 */
#include "services/media/MediaPrepare.h"

#include "MediaTestSupport.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace services;

namespace {

// Builds one JPEG segment: 0xFF, the marker, a big-endian length and the content. The length
// counts its own two bytes, so the nine bytes of a frame body give 11, stored as 00 0B.
QByteArray segment(quint8 marker, const QByteArray &content)
{
    QByteArray out;
    out += char(0xFF);
    out += char(marker);
    out += char((content.size() + 2) >> 8);
    out += char((content.size() + 2) & 0xFF);
    return out + content;
}

// A frame header body: precision, height, width, one component.
QByteArray frame(int width, int height)
{
    // Height comes before width, both big-endian: frame(640, 480) starts 08 01 E0 02 80.
    QByteArray f;
    f += char(8);
    f += char(height >> 8);
    f += char(height & 0xFF);
    f += char(width >> 8);
    f += char(width & 0xFF);
    // The length is passed because the last byte is zero and would be lost if the text were taken
    // as a C string.
    f += QByteArray("\x01\x01\x11\x00", 4);
    return f;
}

// QDir::temp() follows TMPDIR, so under VideoTest this counts just the folders made by the running
// test.
int talvikVideoFolders()
{
    return int(QDir::temp().entryList({"talvik-video-*"}, QDir::Dirs).size());
}

// The longer side is cut to 1280 and the other follows in proportion: 4000x3000 gives 3000 * 1280
// / 4000 = 960. Smaller pictures keep their size, as 300x20 shows.
TEST(MediaPrepare, ImageResizeTable)
{
    const struct
    {
        int w, h, outW, outH;
        const char *format;
    } cases[] = {
        {4000, 3000, 1280, 960, "JPG"},
        {3000, 4000, 960, 1280, "JPG"},
        {1280, 1280, 1280, 1280, "PNG"}, // small enough, still re-encoded as JPEG
        {2000, 2000, 1280, 1280, "PNG"},
        {300, 20, 300, 20, "BMP"},
    };
    for (const auto &c : cases) {
        const CompressedImage out = wait(compressImage(encodedImage(c.w, c.h, c.format)));
        EXPECT_EQ(out.width, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(out.height, c.outH) << c.w << "x" << c.h;
        // FF D8 opens every JPEG, so this proves the output format whatever the input was.
        EXPECT_TRUE(out.bytes.startsWith("\xFF\xD8"));
        // The size is also read from the bytes, so the reported numbers cannot drift from the real
        // picture.
        EXPECT_EQ(jpegDimensions(out.bytes), QSize(c.outW, c.outH));
    }
    // Input that cannot be decoded comes back unchanged, and the zero size tells the caller that
    // it is not a known picture.
    const CompressedImage garbage = wait(compressImage("definitely not a picture"));
    EXPECT_EQ(garbage.bytes, "definitely not a picture");
    EXPECT_EQ(garbage.width, 0);
    EXPECT_EQ(garbage.height, 0);
}

TEST(MediaPrepare, TransparentPicturesFlattenOntoWhite)
{
    // Qt::transparent is black with zero alpha. Dropping the alpha without painting a white ground
    // would therefore give a black JPEG.
    QImage clear(10, 10, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    clear.save(&buffer, "PNG");
    const QImage decoded = QImage::fromData(compressImageNow(png).bytes);
    // White is 255; the margin down to 240 leaves room for JPEG loss.
    EXPECT_GT(qGray(decoded.pixel(5, 5)), 240);
}

// Walks the segments up to the first frame header. Input that ends, breaks or reaches the scan
// before a usable size must give nothing instead of a guess.
TEST(MediaPrepare, JpegDimensionsReadOnlyTheHeader)
{
    const QByteArray soi("\xFF\xD8", 2);
    // 0xC4 lies among the frame markers by number but holds a Huffman table. Read as a frame,
    // these 0x01 bytes would give 257x257, so a wrong match shows up in the result.
    const QByteArray huffman = segment(0xC4, QByteArray(20, '\x01'));
    // The cut case keeps seven bytes, FF C0 00 0B 08 01 E0, which end after the height. Extra FF
    // bytes are padding and the restart marker D0 has no length field. A length of 1 is impossible
    // because the field counts its own two bytes.
    const struct
    {
        const char *name;
        QByteArray bytes;
        std::optional<QSize> size;
    } cases[] = {
        {"baseline", soi + segment(0xE0, "JFIF") + segment(0xC0, frame(640, 480)), QSize(640, 480)},
        {"progressive", soi + segment(0xC2, frame(33, 7)), QSize(33, 7)},
        {"huffman table skipped", soi + huffman + segment(0xC1, frame(5, 6)), QSize(5, 6)},
        {"fill bytes and restart marker", soi + QByteArray("\xFF\xFF\xFF\xD0", 4) + segment(0xC0, frame(9, 9)),
            QSize(9, 9)},
        {"cut inside the frame header", soi + segment(0xC0, frame(640, 480)).left(7), std::nullopt},
        {"scan before any frame", soi + segment(0xDA, "\x01\x02") + "entropy", std::nullopt},
        {"zero width", soi + segment(0xC0, frame(0, 10)), std::nullopt},
        {"short segment length", soi + QByteArray("\xFF\xE0\x00\x01\x00\x00", 6), std::nullopt},
        {"not a JPEG", QByteArray("\x89PNG\r\n\x1a\n", 8), std::nullopt},
        {"too short", soi, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jpegDimensions(c.bytes), c.size) << c.name;
    // A file from a real encoder checks the reader against more than the segments built here.
    EXPECT_EQ(jpegDimensions(encodedImage(123, 45)), QSize(123, 45));
}

TEST(MediaPrepare, DurationAndExtensionTables)
{
    // Hours appear when they are not zero, the leading part loses its padding, and fractions are
    // cut, not rounded: 7.9 seconds gives 0:07.
    EXPECT_EQ(parseFfmpegDuration("  Duration: 00:01:05.32, start: 0.000000"), "1:05");
    EXPECT_EQ(parseFfmpegDuration("Duration: 01:02:03.00"), "1:02:03");
    EXPECT_EQ(parseFfmpegDuration("Duration: 00:00:07.9"), "0:07");
    // Output without a duration line gives an empty text, not 0:00.
    EXPECT_EQ(parseFfmpegDuration("Stream #0:0: Video: h264"), "");

    // Letter case does not matter here, unlike in safeFileExtension below.
    for (const char *video : {"mp4", "MOV", "ts", "webm", "3gp", "OGV"})
        EXPECT_TRUE(isVideoExt(video)) << video;
    for (const char *other : {"gif", "jpg", "", "mp3", "mp4 "})
        EXPECT_FALSE(isVideoExt(other)) << other;

    // The extension ends up in a file name, so it passes just as up to eight lower-case letters or
    // digits. Anything else becomes "bin", including "MP4", which is not lowered first, and
    // "abcdefghi", which has nine letters.
    EXPECT_EQ(safeFileExtension("mp4"), "mp4");
    EXPECT_EQ(safeFileExtension("m2ts0001"), "m2ts0001");
    for (const char *bad : {"", "MP4", "../x", "a/b", "mp4?e=1", "abcdefghi"})
        EXPECT_EQ(safeFileExtension(bad), "bin") << bad;
}

class VideoTest : public ::testing::Test
{
protected:
    // Made before SetUp changes TMPDIR, so it lies in the ordinary temporary folder.
    QTemporaryDir scratch;
    QByteArray savedTmp = qgetenv("TMPDIR");

    // A temporary folder of this test's own, so tests running beside it cannot change what it counts.
    void SetUp() override
    {
        QDir(scratch.path()).mkpath("tmp");
        qputenv("TMPDIR", scratch.filePath("tmp").toUtf8());
    }
    // The environment belongs to the whole process, and the folder set above goes away with
    // scratch. A null value means the variable was not set, which differs from set but empty, so
    // it is unset again.
    void TearDown() override
    {
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    }

    // A stand-in ffmpeg: records its arguments, reports a duration and writes the file named last.
    QString standIn(int exitCode)
    {
        const QString path = scratch.filePath("ffmpeg-stand-in");
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // Each run appends its arguments one per line and then a "---" line, so several runs can
        // be told apart. The duration goes to stderr, where ffmpeg prints it. The loop leaves the
        // last argument in "last", and the output is written even when the exit code reports
        // failure.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + scratch.filePath("args").toUtf8() + "'\necho '---' >> '"
            + scratch.filePath("args").toUtf8()
            + "'\necho '  Duration: 00:01:05.32, start: 0.0' >&2\n"
              "for last in \"$@\"; do :; done\nprintf 'OUT' > \"$last\"\nexit "
            + QByteArray::number(exitCode) + "\n");
        // Closing flushes the script, and Linux refuses to run a file that is still open for
        // writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QStringList recordedArgs()
    {
        QFile file(scratch.filePath("args"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};

TEST_F(VideoTest, RunsTheFixedArgumentsInAPrivateFolderAndCleansUp)
{
    const int before = talvikVideoFolders();
    // The extension tries to climb out of the work folder; the check on args[2] shows that it
    // became "bin".
    const PreparedVideo video = wait(prepareVideo("input-bytes", "../../evil", standIn(0)));
    EXPECT_EQ(video.bytes, "OUT");
    EXPECT_EQ(video.duration, "1:05");
    ASSERT_TRUE(video.poster);
    EXPECT_EQ(*video.poster, "OUT");
    EXPECT_EQ(video.width, 0); // "OUT" is no JPEG
    const QStringList args = recordedArgs();
    // The first run has 16 arguments and the poster run has 8, each followed by its "---" line.
    // The first run therefore fills indexes 0 to 15, and the second starts at 17.
    ASSERT_EQ(args.size(), 16 + 1 + 8 + 1);
    EXPECT_EQ(args.mid(0, 2), QStringList({"-y", "-i"}));
    EXPECT_TRUE(args[2].endsWith("/vin.bin")); // the unsafe extension is not used
    // min(848,iw) never enlarges a narrow video, and -2 picks a height that keeps the proportions
    // and is even.
    EXPECT_EQ(args.mid(3, 12),
        QStringList({"-vf", "scale='min(848,iw)':-2", "-c:v", "libx264", "-crf", "28", "-preset", "veryfast", "-c:a",
            "aac", "-b:a", "128k"}));
    EXPECT_TRUE(args[15].endsWith("/vout.mp4"));
    EXPECT_EQ(args.mid(17, 2), QStringList({"-y", "-i"}));
    // The poster is taken from the compressed file, not from the input.
    EXPECT_EQ(args[19], args[15]);
    EXPECT_EQ(args.mid(20, 4), QStringList({"-frames:v", "1", "-q:v", "4"}));
    EXPECT_TRUE(args[24].endsWith("/vp.jpg"));
    // The work folder must be gone by the time the task has finished.
    EXPECT_EQ(talvikVideoFolders(), before);
}

TEST_F(VideoTest, MissingOrFailingFfmpegPassesTheVideoThrough)
{
    // The last program writes an output and prints a duration before it exits with 1. None of that
    // may reach the result.
    for (const QString &program : {QString(), scratch.filePath("no-such-ffmpeg"), standIn(1)}) {
        const PreparedVideo video = wait(prepareVideo("as-it-came", "mp4", program));
        EXPECT_EQ(video.bytes, "as-it-came");
        EXPECT_FALSE(video.poster);
        EXPECT_EQ(video.width, 0);
        EXPECT_EQ(video.height, 0);
        EXPECT_TRUE(video.duration.isEmpty());
    }
    // Nothing on the search path and nothing beside the executable: no program.
    const QByteArray path = qgetenv("PATH");
    // The scratch folder holds the script under another name than ffmpeg, so the search finds
    // nothing there.
    qputenv("PATH", scratch.path().toUtf8());
    EXPECT_TRUE(ffmpegPath().isEmpty());
    // The checks above do not end the test on failure, so the old path is restored either way.
    qputenv("PATH", path);
}

TEST_F(VideoTest, RealFfmpegShrinksTheVideoAndTakesAPoster)
{
    const QString ffmpeg = ffmpegPath();
    ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is installed by scripts/setup.sh";
    const QString source = scratch.filePath("in.mp4");
    QProcess make;
    // Two seconds of test picture with a tone, 1000 wide so that the 848 limit takes effect.
    make.start(ffmpeg,
        {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=1000x500:rate=10:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=2", "-c:v", "libx264", "-c:a", "aac", "-shortest", source});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray input = file.readAll();

    const PreparedVideo video = wait(prepareVideo(input, "mp4", ffmpeg));
    EXPECT_NE(video.bytes, input);
    // An MP4 starts with a four-byte box size followed by the box type "ftyp".
    EXPECT_EQ(video.bytes.mid(4, 4), "ftyp");
    ASSERT_TRUE(video.poster);
    // 1000 is cut to 848, and 500 * 848 / 1000 gives 424, which is already even.
    EXPECT_EQ(video.width, 848);
    EXPECT_EQ(video.height, 424);
    EXPECT_EQ(video.duration, "0:02");
}

} // namespace
