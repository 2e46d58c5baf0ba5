// The live stream after an outage of the local service: back within about one retry of the service's return,
// whatever back-off gRPC's own connect attempts had built up while it was away.
#include "LocalServiceFixture.h"

#include "services/LiveStream.h"
#include "services/ServerSession.h"
#include "storage/DeviceInstall.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Reconnect, TheStreamIsBackWithinAboutOneRetryAfterATwentySecondOutage)
{
    storage::DeviceInstall::resetForTesting();
    QTemporaryDir dir;
    localtest::ServiceProcess service(dir.path());
    ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
    auto anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
    ASSERT_TRUE(anna);
    const QString open = QStringLiteral("ChatService/Subscribe user=%1 status=OPEN").arg(anna->userId);
    anna->connect();
    ASSERT_TRUE(service.waitForLines(open, 1));

    service.stop();
    QTest::qWait(20000); // the client keeps retrying meanwhile
    ASSERT_TRUE(service.start({})); // same port and data, listening again from here
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(service.waitForLines(open, 2, 20000));
    // One 3 s retry and the fresh connect before it, with room for a loaded machine (without the fresh
    // connect and the capped back-off it took 5 to 12 s).
    EXPECT_LT(back.elapsed(), 4500) << "the stream came back only after " << back.elapsed() << " ms";
}

TEST(Reconnect, AStoppedServiceIsSeenAwayByItsMissedAnswerAndTheStreamIsBackWhenItAnswers)
{
    storage::DeviceInstall::resetForTesting();
    QTemporaryDir dir;
    localtest::ServiceProcess service(dir.path());
    ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
    auto anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
    ASSERT_TRUE(anna);
    services::LiveStream &stream = anna->client->stream();
    anna->connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.online(); }, 10000));

    // Stopped, its connections stay open: only a question left unanswered past its deadline tells.
    service.pause();
    QElapsedTimer away;
    away.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stream.online(); }, 30000));
    EXPECT_LT(away.elapsed(), 20000) << "seen away only after " << away.elapsed() << " ms";
    // Its retries subscribe over the same open connection: still away until it answers.
    EXPECT_FALSE(QTest::qWaitFor([&] { return stream.online(); }, 8000));

    service.resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stream.online(); }, 15000));
}

} // namespace
