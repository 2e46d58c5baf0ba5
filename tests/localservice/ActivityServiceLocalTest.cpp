// Activity sharing through the local service: what one user plays reaches the user's contacts as an
// activity event; a cover above the cap is refused.
#include "LocalServiceFixture.h"

#include "storage/DeviceInstall.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using localtest::ServiceProcess;

namespace {
const QString kOpen = QStringLiteral("ChatService/Subscribe user=%1 status=OPEN");
}

namespace {

class ActivityService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storage::DeviceInstall::resetForTesting();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
    }
    // Signed in with the live stream open.
    std::unique_ptr<localtest::Session> connected(const QString &email, const QString &password)
    {
        auto session = localtest::signIn(service, email, password);
        if (!session)
            return nullptr;
        const QString open = kOpen.arg(session->userId);
        const int before = service.countLines(open);
        session->connect();
        if (!service.waitForLines(open, before + 1))
            return nullptr;
        return session;
    }
    QTemporaryDir dir;
    ServiceProcess service{dir.path()};
};

} // namespace

TEST_F(ActivityService, SetActivityReachesTheContacts)
{
    auto anna = connected(QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
    auto boris = connected(QStringLiteral("boris@zelmor.local"), QStringLiteral("boris-local-2"));
    ASSERT_TRUE(anna && boris);

    model::Activity song;
    song.kind = QStringLiteral("listening");
    song.app = QStringLiteral("Spotify");
    song.title = QStringLiteral("Песня");
    song.artist = QStringLiteral("Группа");
    EXPECT_TRUE(QCoro::waitFor(anna->client->chats().setActivity(song)).ok());
    EXPECT_TRUE(boris->waitFor(QStringLiteral("activity:u1:listening:Песня")));
    // The sharer's own stream is not told.
    const auto marker = anna->send(QStringLiteral("dm_u1_u2"), QStringLiteral("маркер"));
    ASSERT_TRUE(marker && anna->waitFor(localtest::messageEvent(QStringLiteral("dm_u1_u2"), *marker)));
    EXPECT_EQ(anna->count(QStringLiteral("activity:u1:listening:Песня")), 0);

    // Ending the activity is an empty one.
    EXPECT_TRUE(QCoro::waitFor(anna->client->chats().setActivity({})).ok());
    EXPECT_TRUE(boris->waitFor(QStringLiteral("activity:u1::")));

    model::Activity huge = song;
    huge.art = QString(2'666'669, QLatin1Char('A'));
    EXPECT_FALSE(QCoro::waitFor(anna->client->chats().setActivity(huge)).ok());
}
