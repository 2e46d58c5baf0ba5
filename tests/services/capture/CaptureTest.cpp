/*
 * Records real files from ToneSource and PatternSource and lets ffprobe, a separate program, judge
 * what was written. A test reserves a path, starts the recorder on it, lets real time pass in the
 * event loop and waits for stop() to complete the file. Lengths therefore depend on wall time and
 * are compared with a tolerance. Photos, the handling of recording files and the loudness measure
 * are checked directly on their functions.
 */
#include "services/capture/CaptureSources.h"
#include "services/capture/NoteEncoder.h"
#include "services/capture/NoteRecorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <cmath>

namespace {

using services::NoteRecorder;

// What ffprobe reads from a file: its streams and the container's duration.
struct Probe
{
    QJsonArray streams;
    double duration = -1;
    QJsonObject stream(const QString &type) const
    {
        // Gives the first stream of the type. Without one the object is empty and its values read
        // as empty text or 0, so a missing stream fails the comparisons instead of crashing.
        for (const auto &s : streams)
            if (s.toObject().value(QStringLiteral("codec_type")).toString() == type)
                return s.toObject();
        return {};
    }
};

// If ffprobe fails, its output is not valid JSON and the result has no streams and a duration of
// 0.
Probe probe(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
            QStringLiteral("-of"), QStringLiteral("json"), path});
    p.waitForFinished(20000);
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Probe out;
    out.streams = root.value(QStringLiteral("streams")).toArray();
    out.duration
        = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return out;
}

class CaptureTest : public ::testing::Test
{
protected:
    // Keeps the standard folders apart from the user's own. It has to happen before the first path
    // is asked for, hence once for the whole suite.
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }
    void SetUp() override
    {
        // Skipping here skips the test body too, including the tests that never call ffprobe.
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            GTEST_SKIP() << "ffprobe is not installed";
    }

    // Records for `ms` of wall time (minus the paused stretch, when given) and gives the completed file.
    std::optional<QString> record(
        NoteRecorder &recorder, const QString &ext, int ms, int pauseAtMs = -1, int pauseForMs = 0)
    {
        const QString path = services::newRecordingPath(QStringLiteral("test"), ext);
        EXPECT_FALSE(path.isEmpty());
        EXPECT_TRUE(recorder.start(path));
        // `ms` leaves out the pause: with 2000, 1000 and 1000 the call takes about three seconds,
        // one recorded, one paused and one recorded.
        if (pauseAtMs >= 0) {
            QTest::qWait(pauseAtMs);
            EXPECT_TRUE(recorder.pause());
            QTest::qWait(pauseForMs);
            EXPECT_TRUE(recorder.resume());
            QTest::qWait(ms - pauseAtMs);
        } else {
            QTest::qWait(ms);
        }
        // Runs the event loop until the file is complete, so it can be probed as soon as this
        // returns.
        return QCoro::waitFor(recorder.stop());
    }
};

TEST_F(CaptureTest, VoiceNoteIsAacLcM4aOfItsLength)
{
    // No picture source, so the file must hold a single audio stream.
    NoteRecorder recorder(std::make_unique<services::ToneSource>(), nullptr);
    const auto path = record(recorder, QStringLiteral("m4a"), 3000);
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->endsWith(QStringLiteral(".m4a")));
    const Probe p = probe(*path);
    const QJsonObject audio = p.stream(QStringLiteral("audio"));
    EXPECT_EQ(p.streams.size(), 1);
    EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(audio.value(QStringLiteral("profile")).toString(), QStringLiteral("LC"));
    EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("44100"));
    EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), 2);
    const double kbit = audio.value(QStringLiteral("bit_rate")).toString().toDouble() / 1000;
    EXPECT_NEAR(kbit, 128, 24);
    EXPECT_NEAR(p.duration, 3.0, 0.2);
    // The recorder's own count has to agree with the length stored in the file.
    EXPECT_NEAR(recorder.seconds(), 3.0, 0.2);
    QFile::remove(*path);
}

TEST_F(CaptureTest, PausedTimeIsNotRecorded)
{
    NoteRecorder recorder(std::make_unique<services::ToneSource>(), nullptr);
    const auto path = record(recorder, QStringLiteral("m4a"), 2000, 1000, 1000);
    ASSERT_TRUE(path);
    // Had the pause been recorded as silence, this would be about 3 seconds.
    EXPECT_NEAR(probe(*path).duration, 2.0, 0.2);
    QFile::remove(*path);
}

TEST_F(CaptureTest, RoundNoteIsH264AndAacMp4)
{
    NoteRecorder recorder(std::make_unique<services::ToneSource>(),
        std::make_unique<services::PatternSource>(640, 640, 30), {640, 640, 30});
    const auto path = record(recorder, QStringLiteral("mp4"), 2000);
    ASSERT_TRUE(path);
    const Probe p = probe(*path);
    const QJsonObject video = p.stream(QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 640);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 640);
    // A loaded machine (or the sanitizer build) drops frames; the rate itself is the capture benchmark's.
    EXPECT_GT(video.value(QStringLiteral("nb_frames")).toString().toInt(), 10);
    EXPECT_EQ(p.stream(QStringLiteral("audio")).value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_NEAR(p.duration, 2.0, 0.3);
    QFile::remove(*path);
}

TEST_F(CaptureTest, PhotoIsJpeg)
{
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(Qt::darkCyan);
    const QString path = services::newRecordingPath(QStringLiteral("photo"), QStringLiteral("jpg"));
    ASSERT_TRUE(services::writeJpeg(frame, path));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(1280, 720));
    // ffprobe reports a JPEG as a video stream with this codec.
    EXPECT_EQ(probe(path).stream(QStringLiteral("video")).value(QStringLiteral("codec_name")).toString(),
        QStringLiteral("mjpeg"));
    QFile::remove(path);
    // An image without pixels gives a failure that the caller can see.
    EXPECT_FALSE(services::writeJpeg(QImage(), path));
}

TEST_F(CaptureTest, RecordingFilesArePrivateUniqueAndRemovedOnDiscardOrFailure)
{
    const QString a = services::newRecordingPath(QStringLiteral("voice"), QStringLiteral("m4a"));
    const QString b = services::newRecordingPath(QStringLiteral("voice"), QStringLiteral("m4a"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    // The name must not be one that can be foretold in the shared temporary folder.
    EXPECT_FALSE(a.startsWith(QDir::tempPath() + QStringLiteral("/talvik_voice")));
    const QFileInfo folder(services::recordingsFolder());
    // The three bits are masked out and must all be clear.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    EXPECT_TRUE(QFileInfo::exists(a)); // reserved at once, so nobody else takes the name

    NoteRecorder recorder(std::make_unique<services::ToneSource>(), nullptr);
    // The path already exists as a reserved file, and start() has to accept that.
    ASSERT_TRUE(recorder.start(a));
    QTest::qWait(200);
    recorder.discard();
    EXPECT_FALSE(QFileInfo::exists(a));

    // A file that cannot be created: the start fails and nothing runs.
    NoteRecorder broken(std::make_unique<services::ToneSource>(), nullptr);
    EXPECT_FALSE(broken.start(QStringLiteral("/nonexistent-dir/x.m4a")));
    EXPECT_FALSE(broken.recording());
    // Stopping a recorder that never ran completes at once without a file.
    EXPECT_FALSE(QCoro::waitFor(broken.stop()));
    // This one was only reserved, so no recorder removes it.
    QFile::remove(b);
}

TEST_F(CaptureTest, Loudness)
{
    std::vector<int16_t> full(1000), half(1000), silence(1000, 0);
    for (size_t i = 0; i < full.size(); ++i) {
        // Jumping between two extremes gives a signal whose effective level equals its peak: full
        // scale is 0 dB, and half of it is 20 * log10(0.5) = -6.02 dB.
        full[i] = i % 2 ? 32767 : -32768;
        half[i] = i % 2 ? 16384 : -16384;
    }
    EXPECT_NEAR(services::pcmDbfs(full.data(), 1000), 0.0, 0.01);
    EXPECT_NEAR(services::pcmDbfs(half.data(), 1000), -6.02, 0.05);
    EXPECT_TRUE(std::isinf(services::pcmDbfs(silence.data(), 1000)));
    // No samples count as silence, and the null pointer is allowed with a count of 0.
    EXPECT_TRUE(std::isinf(services::pcmDbfs(nullptr, 0)));
}

} // namespace
