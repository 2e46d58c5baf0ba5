// The microphone echo test over stand-in devices: one test at a time, playback after the recording, the
// wait for an unknown length, leaving during the recording, and the private file removed afterwards.
#include "features/settings/EchoTest.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using settings::EchoTest;

namespace {

struct Devices
{
    QString file;
    bool permitted = true;
    bool startOk = true;
    int starts = 0;
    int discards = 0;
    int plays = 0;
    int stops = 0;
    std::optional<double> duration = 0.2;
};

EchoTest::Ports portsOf(Devices &d)
{
    EchoTest::Ports ports;
    ports.permitted = [&d] { return d.permitted; };
    ports.newPath = [&d] {
        QFile f(d.file);
        f.open(QIODevice::WriteOnly);
        return d.file;
    };
    ports.startRecording = [&d](const QString &) {
        ++d.starts;
        return d.startOk;
    };
    // co_return moves from what it is given: hand it copies.
    ports.stopRecording = [&d]() -> QCoro::Task<std::optional<QString>> { co_return QString(d.file); };
    ports.discardRecording = [&d] { ++d.discards; };
    ports.play = [&d](QString) -> QCoro::Task<std::optional<double>> {
        ++d.plays;
        co_return std::optional<double>(d.duration);
    };
    ports.stopPlayback = [&d] { ++d.stops; };
    return ports;
}

class EchoTestTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    Devices devices;
    std::unique_ptr<EchoTest> echo;

    void SetUp() override
    {
        devices.file = dir.filePath(QStringLiteral("echo_test_1.m4a"));
        echo = std::make_unique<EchoTest>();
        echo->setPorts(portsOf(devices));
        echo->setTimeScale(0.01); // 5 s of recording become 50 ms
    }
};

} // namespace

TEST_F(EchoTestTest, RecordsPlaysBackAndIgnoresTapsWhileBusy)
{
    echo->start();
    EXPECT_EQ(echo->state(), QStringLiteral("recording"));
    echo->start();
    EXPECT_EQ(devices.starts, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo->state() == QLatin1String("playing"); }, 2000));
    echo->start();
    EXPECT_EQ(devices.starts, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo->state() == QLatin1String("idle"); }, 2000));
    EXPECT_EQ(devices.plays, 1);
    EXPECT_EQ(devices.stops, 1);
    EXPECT_FALSE(QFile::exists(devices.file));
    // A second test can run afterwards.
    echo->start();
    EXPECT_EQ(devices.starts, 2);
}

TEST_F(EchoTestTest, LeavingDuringTheRecordingPlaysNothing)
{
    echo->start();
    ASSERT_EQ(echo->state(), QStringLiteral("recording"));
    echo.reset();
    QTest::qWait(120);
    EXPECT_EQ(devices.discards, 1);
    EXPECT_EQ(devices.plays, 0);
    EXPECT_FALSE(QFile::exists(devices.file));
}

TEST_F(EchoTestTest, NoPermissionOrAFailedStartStaysIdle)
{
    devices.permitted = false;
    echo->start();
    EXPECT_EQ(echo->state(), QStringLiteral("idle"));
    EXPECT_EQ(devices.starts, 0);
    devices.permitted = true;
    devices.startOk = false;
    echo->start();
    EXPECT_EQ(echo->state(), QStringLiteral("idle"));
    EXPECT_EQ(devices.starts, 1);
    EXPECT_FALSE(QFile::exists(devices.file));
}

TEST_F(EchoTestTest, PlaybackWaitsForTheLengthOrSixSeconds)
{
    EXPECT_EQ(EchoTest::playbackWaitMs(std::nullopt), 6000);
    EXPECT_EQ(EchoTest::playbackWaitMs(0.0), 6000);
    EXPECT_EQ(EchoTest::playbackWaitMs(2.0), 2300);
    EXPECT_EQ(EchoTest::playbackWaitMs(4.95), 5250);
    // An unknown length holds the playing state for 6 s (60 ms at this scale), not the 0.5 s of a known one.
    devices.duration = std::nullopt;
    echo->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo->state() == QLatin1String("playing"); }, 2000));
    QElapsedTimer playing;
    playing.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo->state() == QLatin1String("idle"); }, 2000));
    EXPECT_GE(playing.elapsed(), 50);
}
