// Sharing for real: Anna's call lists the screens and windows of an Xvfb of the test's own, shares one through
// ximagesrc into the local room service, and Boris receives a screen-share track showing what is on it.
#include "features/calls/LiveKitRoom.h"
#include "features/calls/ScreenShare.h"
#include "services/rtc/RtcTesting.h"
#include "support/LocalRoomService.h"
#include "support/SpinUntil.h"
#include "support/Wait.h"
#include "support/XvfbDisplay.h"

#include <QImage>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

namespace {

using testsupport::LocalRoomService;
using testsupport::XvfbDisplay;

class ScreenShareRoomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rtc::useTestSources(true); // the microphone is a tone; the screen stays real
        if (!rtc::realStackAvailable() || !rtc::initialize())
            GTEST_SKIP() << "the real room client is not built here (run scripts/setup.sh)";
        if (const QString why = LocalRoomService::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (!XvfbDisplay::available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(m_x.start({QStringLiteral("1280x720x24")}));
        qputenv("DISPLAY", m_x.name().toLatin1());
        ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();
    }

    std::unique_ptr<calls::LiveKitRoom> annaCall(const QString &room)
    {
        calls::LiveKitRoom::Options o;
        o.session = &m_session;
        o.publishMicImmediately = false;
        const calls::LkToken token{m_service.url(), m_service.token(QStringLiteral("anna"), room)};
        o.tokenFetcher = [token]() -> QCoro::Task<services::Result<calls::LkToken>> {
            co_return services::Result<calls::LkToken>::success(token);
        };
        return std::make_unique<calls::LiveKitRoom>(QStringLiteral("Анна"), QStringLiteral("anna"), room, std::move(o));
    }

    XvfbDisplay m_x;
    LocalRoomService m_service;
    calls::CallSession m_session;
};

bool near(QColor colour, QColor wanted)
{
    return std::abs(colour.red() - wanted.red()) < 60 && std::abs(colour.green() - wanted.green()) < 60
        && std::abs(colour.blue() - wanted.blue()) < 60;
}

// Whether Boris's decoded frames of `track` come to show `wanted` at `at` (fractions of the frame; the first
// frames may be black until a key frame); the last colour there and the frame size are left in `seen`, `size`.
bool showsAt(rtc::Track *track, QPointF at, QColor wanted, QColor *seen, QSize *size)
{
    QVideoSink sink;
    bool found = false;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&](const QVideoFrame &frame) {
        if (!frame.isValid() || found)
            return;
        const QImage image = frame.toImage();
        *size = image.size();
        *seen = image.pixelColor(int(image.width() * at.x()), int(image.height() * at.y()));
        found = near(*seen, wanted);
    });
    track->addSink(&sink);
    spinUntil([&] { return found; }, 10000);
    track->removeSink(&sink);
    return found;
}

TEST_F(ScreenShareRoomTest, TheOtherParticipantSeesTheSharedScreenOrWindow)
{
    m_x.window(QStringLiteral("Фон"), {0, 0, 1280, 720}, 0xFF0000);
    const xcb_window_t green = m_x.window(QStringLiteral("Таблица"), {100, 100, 400, 300}, 0x00FF00);
    auto capturer = rtc::createX11Capturer(m_x.name());
    calls::ScreenShare share(m_session, *capturer);

    const QList<rtc::CaptureSource> screens = wait(share.sources(rtc::CaptureKind::Screen));
    ASSERT_EQ(screens.size(), 1);
    EXPECT_EQ(screens[0].name, QStringLiteral("Экран 1"));
    const QList<rtc::CaptureSource> windows = wait(share.sources(rtc::CaptureKind::Window));
    const auto table = std::find_if(windows.begin(), windows.end(),
        [&](const rtc::CaptureSource &s) { return s.id == QStringLiteral("window:%1").arg(green); });
    ASSERT_NE(table, windows.end());
    EXPECT_EQ(table->name, QStringLiteral("Таблица"));
    // No call yet: nothing is shared.
    EXPECT_FALSE(wait(share.shareSource(screens[0])));

    struct Case
    {
        rtc::CaptureSource source;
        QPointF at; // off the pointer, which Xvfb starts at the screen's centre
        QColor colour; // the red screen, or the green window alone
    };
    const Case cases[] = {{screens[0], {0.75, 0.75}, Qt::red}, {*table, {0.5, 0.5}, Qt::green}};
    int call = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source.id.toStdString());
        const QString room = QStringLiteral("call-%1").arg(++call);
        auto anna = annaCall(room);
        wait(anna->connect());
        ASSERT_EQ(anna->phase(), calls::LkPhase::Connected) << anna->error().toStdString();
        // Shared before anyone else joins: the screen is Anna's first track (her microphone waits for company).
        ASSERT_TRUE(wait(share.shareSource(c.source)));
        EXPECT_NE(anna->localScreenTrack(), nullptr);

        auto boris = rtc::createRoom(rtc::RoomOptions{});
        QList<rtc::Track *> screenTracks;
        QObject::connect(boris.get(), &rtc::Room::trackSubscribed, boris.get(),
            [&](rtc::Track *track, rtc::TrackPublication *, rtc::Participant *) {
                if (track->source() == rtc::TrackSource::ScreenShare)
                    screenTracks.append(track);
            });
        ASSERT_TRUE(wait(boris->connect(m_service.url(), m_service.token(QStringLiteral("boris"), room))).ok());
        ASSERT_TRUE(spinUntil([&] { return screenTracks.size() == 1; }, 15000)) << "no screen track at Boris";
        EXPECT_EQ(screenTracks[0]->kind(), rtc::TrackKind::Video);
        QSize size;
        QColor seen;
        EXPECT_TRUE(showsAt(screenTracks[0], c.at, c.colour, &seen, &size)) << seen.name().toStdString();
        EXPECT_EQ(size, QSize(1920, 1080));

        wait(anna->shutdown());
        wait(boris->disconnect());
    }
}

// Anna's microphone goes out when Boris joins; a share after it reaches him too.
TEST_F(ScreenShareRoomTest, AShareAfterTheMicrophoneReachesTheOthers)
{
    auto anna = annaCall(QStringLiteral("call-1"));
    wait(anna->connect());
    auto boris = rtc::createRoom(rtc::RoomOptions{});
    ASSERT_TRUE(
        wait(boris->connect(m_service.url(), m_service.token(QStringLiteral("boris"), QStringLiteral("call-1")))).ok());
    ASSERT_TRUE(spinUntil([&] { return anna->micPublished(); }, 10000));
    bool screen = false;
    QObject::connect(boris.get(), &rtc::Room::trackSubscribed, boris.get(),
        [&](rtc::Track *track, rtc::TrackPublication *, rtc::Participant *) {
            screen = screen || track->source() == rtc::TrackSource::ScreenShare;
        });
    auto capturer = rtc::createX11Capturer(m_x.name());
    calls::ScreenShare share(m_session, *capturer);
    ASSERT_TRUE(wait(share.shareSource(wait(share.sources(rtc::CaptureKind::Screen)).value(0))));
    EXPECT_TRUE(spinUntil([&] { return screen; }, 15000));
    wait(anna->shutdown());
    wait(boris->disconnect());
}

// A window closed between the listing and the pick: the share fails with its reason and the app goes on (reading
// a window that is gone would end the process).
TEST_F(ScreenShareRoomTest, AWindowClosedBeforeItIsSharedIsRefusedWithItsReason)
{
    const xcb_window_t notes = m_x.window(QStringLiteral("Заметки"), {100, 100, 400, 300}, 0x00FF00);
    auto capturer = rtc::createX11Capturer(m_x.name());
    calls::ScreenShare share(m_session, *capturer);
    const QList<rtc::CaptureSource> windows = wait(share.sources(rtc::CaptureKind::Window));
    const auto listed = std::find_if(windows.begin(), windows.end(),
        [&](const rtc::CaptureSource &s) { return s.id == QStringLiteral("window:%1").arg(notes); });
    ASSERT_NE(listed, windows.end());
    auto anna = annaCall(QStringLiteral("call-1"));
    wait(anna->connect());
    ASSERT_EQ(anna->phase(), calls::LkPhase::Connected) << anna->error().toStdString();

    m_x.destroy(notes);
    EXPECT_FALSE(wait(share.shareSource(*listed)));
    EXPECT_EQ(share.failure(), QStringLiteral("Не удалось начать демонстрацию: источник больше недоступен"));
    EXPECT_EQ(anna->localScreenTrack(), nullptr);
    wait(anna->shutdown());
}

} // namespace
