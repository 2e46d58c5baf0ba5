// Windows of one process with their own engines, routed by their envelopes, talking over named channels.
#include "app/windows/WindowFacility.h"
#include "app/windows/EngineServices.h"
#include "app/windows/TestWindowEntry.h"
#include "app/windows/WindowChannel.h"
#include "app/windows/WindowControls.h"
#include "app/windows/WindowHost.h"
#include "services/activity/NowPlayingChannel.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using app::WindowKind;

namespace {

// Drives a WindowFacility the way an application does: a JSON envelope goes into createWindow, an
// id comes back, and host, definition and routed kind are then looked up by that id. The fixture
// gives each test its own facility and counts the runs of the main entry and of the media
// initialiser, which shows what startup work a window caused. Tests that inspect window 0 call
// startMain first. Closing is observed through windowClosed, so the spy has to exist before the
// close is triggered.
struct Facility : ::testing::Test
{
    Facility()
    {
        // Comes before any createWindow, so that envelopes with "w":"test" find an entry to run.
        app::registerTestWindow(facility);
        // Stands in for the real main window: it only counts the call and reports success by
        // returning true.
        facility.setMainEntry([this](app::WindowHost &, const QJsonObject &) {
            ++mainEntries;
            return true;
        });
        facility.setMediaInit([this] { ++mediaInits; });
    }
    app::WindowFacility facility;
    int mainEntries = 0;
    int mediaInits = 0;
};

} // namespace

TEST_F(Facility, SecondaryWindowHasItsOwnEngineAndDefinition)
{
    facility.startMain();
    const QString args = QStringLiteral(R"({"w":"test","label":"один","width":400,"height":300,"onTop":true})");
    const quint64 id = facility.createWindow(args);
    app::WindowHost *host = facility.window(id);
    ASSERT_TRUE(host);
    EXPECT_NE(host->engine(), facility.window(0)->engine());
    ASSERT_TRUE(facility.definition(id));
    // The definition keeps the argument text exactly as it was passed in, not a re-serialised form
    // of the parsed JSON.
    EXPECT_EQ(facility.definition(id)->arguments, args);
    EXPECT_EQ(facility.definition(0)->arguments, QString());
    // An id that was never handed out yields no definition, whereas window 0 has one with empty
    // arguments.
    EXPECT_FALSE(facility.definition(999));
    EXPECT_EQ(facility.routedKind(id), WindowKind::Test);
    EXPECT_EQ(mainEntries, 1);
    EXPECT_EQ(mediaInits, 0);
    // Size, flags and root item are read only after the platform has exposed the window, when its
    // geometry has been applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->view()));
    EXPECT_EQ(host->view()->size(), QSize(400, 300));
    EXPECT_TRUE(host->view()->flags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(host->view()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(host->view()->rootObject()->property("label").toString(), QStringLiteral("один"));
}

TEST_F(Facility, KindsWithoutViewShowNothingAndStartTheMediaEngine)
{
    // "weather" matches no known kind, yet it still gets an id, a host and a view, and it counts
    // as one of the two media starts below.
    const quint64 unknown = facility.createWindow(QStringLiteral(R"({"w":"weather"})"));
    const quint64 pip = facility.createWindow(QStringLiteral(R"({"w":"pip"})"));
    const quint64 call = facility.createWindow(QStringLiteral(R"({"w":"callwin"})"));
    EXPECT_EQ(facility.routedKind(unknown), WindowKind::Unknown);
    EXPECT_EQ(facility.routedKind(pip), WindowKind::Pip);
    EXPECT_EQ(facility.routedKind(call), WindowKind::CallWindow);
    EXPECT_EQ(mediaInits, 2); // not for the call window
    EXPECT_EQ(mainEntries, 0);
    EXPECT_FALSE(facility.window(unknown)->view()->rootObject());
    EXPECT_FALSE(facility.window(unknown)->view()->isVisible());
}

TEST_F(Facility, FailedSecondaryEntryClosesTheWindowAndNeverBecomesMain)
{
    QSignalSpy closed(&facility, &app::WindowFacility::windowClosed);
    const quint64 id = facility.createWindow(QStringLiteral(R"({"w":"test","fail":true})"));
    // wait() counts only signals that arrive while it runs, so the close has to come through the
    // event loop, after createWindow has returned the id.
    ASSERT_TRUE(closed.wait(1000));
    EXPECT_EQ(closed[0][0].toULongLong(), id);
    EXPECT_FALSE(facility.window(id));
    EXPECT_EQ(mainEntries, 0);
}

TEST_F(Facility, ChannelsCarryJsonMessagesBetweenWindows)
{
    const quint64 id = facility.createWindow(QStringLiteral(R"({"w":"test","channel":"talvik_test"})"));
    app::WindowChannel main(QStringLiteral("talvik_test"));
    // A second name in the same process, there to catch messages that leak from one channel name
    // to another.
    app::WindowChannel other(QStringLiteral("talvik_other"));
    QSignalSpy received(&main, &app::WindowChannel::received);
    QSignalSpy stray(&other, &app::WindowChannel::received);
    const QJsonObject payload{{QStringLiteral("n"), 42}, {QStringLiteral("text"), QStringLiteral("привет")}};
    // invoke reports whether there is another end to receive the message; the last check of this
    // test relies on it turning false once the window is gone.
    ASSERT_TRUE(main.invoke(QStringLiteral("ping"), payload));
    EXPECT_EQ(received.size(), 0); // never delivered re-entrantly
    ASSERT_TRUE(received.wait(1000));
    EXPECT_EQ(received[0][0].toString(), QStringLiteral("pong"));
    EXPECT_EQ(received[0][1].toJsonObject(), payload);
    EXPECT_EQ(stray.size(), 0);

    QSignalSpy closed(&facility, &app::WindowFacility::windowClosed);
    // The test window acts on this message by closing itself, so the facility is not asked
    // directly.
    main.invoke(QStringLiteral("window_close"));
    ASSERT_TRUE(closed.wait(1000));
    EXPECT_EQ(closed[0][0].toULongLong(), id);
    // The other end goes with its window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main.invoke(QStringLiteral("noop")); }, 1000));
}

TEST_F(Facility, CloseInterceptionAndAspectRatio)
{
    const quint64 id = facility.createWindow(
        QStringLiteral(R"({"w":"test","interceptClose":true,"aspect":2.0,"width":400,"height":200})"));
    app::WindowHost *host = facility.window(id);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->view()));
    app::WindowControls *controls = host->controls();
    QSignalSpy asked(controls, &app::WindowControls::closeRequested);
    // With interceptClose set, close() only emits closeRequested, before it returns, and leaves
    // the window visible; forceClose() below goes past the interception.
    controls->close();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(host->view()->isVisible());

    // Only the width changes here. With aspect 2.0 the height must follow to 600 / 2.0 = 300, and
    // it is polled because the correction may come after resize returns.
    host->view()->resize(600, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->view()->height() == 300; }, 1000)) << host->view()->height();

    QSignalSpy closed(&facility, &app::WindowFacility::windowClosed);
    controls->forceClose();
    ASSERT_TRUE(closed.wait(1000));
}

TEST_F(Facility, SkipTaskbarMakesAToolWindow)
{
    const quint64 id = facility.createWindow(QStringLiteral(R"({"w":"test","skipTaskbar":true})"));
    app::WindowHost *host = facility.window(id);
    // The mask isolates the type bits for an exact comparison. Qt::Tool includes the Qt::Window
    // bit, so a plain flag test for Window would pass for a tool window too.
    EXPECT_EQ(host->view()->flags() & Qt::WindowType_Mask, Qt::Tool);
    host->controls()->setSkipTaskbar(false);
    EXPECT_EQ(host->view()->flags() & Qt::WindowType_Mask, Qt::Window);
}

// Every engine gets the same native services in the same order; only the main engine also serves
// "talvik/now_playing". Opening and closing windows registers the table once per new engine and never again on
// the main one.
TEST_F(Facility, EveryEngineGetsTheSameServicesAndOnlyTheMainOneNowPlaying)
{
    QStringList table;
    for (const app::EngineService &service : app::engineServices())
        table << QString::fromLatin1(service.key);
    ASSERT_FALSE(table.isEmpty());
    // A set drops duplicates, so equal sizes prove that no key is listed twice.
    EXPECT_EQ(QSet<QString>(table.begin(), table.end()).size(), table.size());
    const QString nowPlaying = services::NowPlayingChannel::kName;

    facility.startMain();
    const QStringList secondaryArgs = {
        QStringLiteral(R"({"w":"test","label":"a"})"),
        QStringLiteral(R"({"w":"fullchat","chatId":"g1"})"),
        QStringLiteral(R"({"w":"mini"})"),
        QStringLiteral(R"({"w":"callwin"})"),
        QStringLiteral(R"({"w":"incoming"})"),
        QStringLiteral(R"({"w":"pip"})"),
        QStringLiteral(R"({"w":"weather"})"),
    };
    QSignalSpy closed(&facility, &app::WindowFacility::windowClosed);
    // Repeating the round makes leftovers visible: a service registered again on the main engine
    // would lengthen its list at the check that ends the round.
    for (int round = 0; round < 3; ++round) {
        QList<quint64> opened;
        for (const QString &args : secondaryArgs)
            opened << facility.createWindow(args);
        for (const quint64 id : opened) {
            // Runs before the host is asserted, so it has to cope with an id that has no
            // definition.
            SCOPED_TRACE(facility.definition(id) ? facility.definition(id)->arguments.toStdString() : "closed");
            app::WindowHost *host = facility.window(id);
            ASSERT_TRUE(host);
            // Both sides are ordered lists, so a different registration order fails as well as a
            // missing or an extra service.
            EXPECT_EQ(app::registeredServices(*host->engine()), table);
            EXPECT_FALSE(app::nowPlayingOf(*host->engine()));
        }
        for (const quint64 id : opened)
            facility.closeWindow(id);
        EXPECT_EQ(app::registeredServices(*facility.window(0)->engine()), table + QStringList{nowPlaying});
    }
    // Three rounds of seven windows make 21 closings. They are counted without waiting, so each
    // signal must have been emitted by now.
    EXPECT_EQ(closed.size(), 3 * secondaryArgs.size());

    const auto channel = app::nowPlayingOf(*facility.window(0)->engine());
    ASSERT_TRUE(channel);
    const auto reply = channel->handle(QStringLiteral("getNowPlaying"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 10);
    // Method names are case-sensitive; a name the channel does not know gets an empty reply.
    EXPECT_FALSE(channel->handle(QStringLiteral("getnowplaying")));
    EXPECT_EQ(mainEntries, 1);
}
