// Each topic tells its own listeners what changed: a member's presence, typing and the peer's read mark
// reach the labels and the rows through the live topic's signals and the list model's rows, nothing else.
#include "AppStateFixture.h"

#include "state/live/ChatLabels.h"
#include "state/live/LiveEventHandlers.h"

#include <QSignalSpy>

using namespace state;

// Loads a direct chat with u2, a group and a direct chat with u3, so that a report about u2 has
// rows it must leave alone. The spy counts are running totals: u2 online, u9 online and u2 offline
// make three presence signals.
TEST_F(AppStateTest, PresenceOfAMemberUpdatesLiveThroughItsOwnSignal)
{
    loadChats({chat("dm", "u2"), chat("g", {}, true), chat("other", "u3")});
    LiveEventHandlers *live = app->live();
    QSignalSpy presence(live, &LiveEventHandlers::presenceChanged);
    // Made after loadChats, so row changes from the loading itself do not enter the count.
    QSignalSpy rows(app->chatList()->model(), &QAbstractItemModel::dataChanged);

    live->onRemotePresence(QStringLiteral("u2"), true);
    ASSERT_EQ(presence.count(), 1);
    EXPECT_EQ(presence.at(0).at(0).toString(), QStringLiteral("u2"));
    EXPECT_TRUE(app->labels()->isUserOnline(QStringLiteral("u2")));
    ASSERT_EQ(rows.count(), 1) << "only the peer's direct chat row changes";
    // The first argument of dataChanged is the top left index, so its row is compared with the
    // place the model gives for dm, whatever the sort order.
    EXPECT_EQ(rows.at(0).at(0).toModelIndex().row(), app->chatList()->model()->rowOf(QStringLiteral("dm")));
    EXPECT_TRUE(app->chatList()->find(QStringLiteral("dm"))->online);

    // A member with no direct chat: the labels follow, no row changes.
    live->onRemotePresence(QStringLiteral("u9"), true);
    EXPECT_EQ(presence.count(), 2);
    EXPECT_TRUE(app->labels()->isUserOnline(QStringLiteral("u9")));
    EXPECT_EQ(rows.count(), 1);

    live->onRemotePresence(QStringLiteral("u2"), false);
    EXPECT_EQ(presence.count(), 3);
    EXPECT_FALSE(app->labels()->isUserOnline(QStringLiteral("u2")));
    EXPECT_FALSE(app->chatList()->find(QStringLiteral("dm"))->online);
}

TEST_F(AppStateTest, TypingAndReadMarksAnnounceTheirChat)
{
    loadChats({chat("dm", "u2"), chat("g", {}, true)});
    LiveEventHandlers *live = app->live();
    QSignalSpy typing(live, &LiveEventHandlers::typingChanged);
    QSignalSpy reads(live, &LiveEventHandlers::readMarkChanged);

    live->onRemoteTyping(QStringLiteral("g"), QStringLiteral("Вера"), QStringLiteral("u5"), QString());
    ASSERT_EQ(typing.count(), 1);
    EXPECT_EQ(typing.at(0).at(0).toString(), QStringLiteral("g"));
    EXPECT_FALSE(app->labels()->typingLine(QStringLiteral("g")).isEmpty());
    // The clock moves by exactly the expiry time, so a line ends at the limit itself and not some
    // time after it.
    clock.advance(LiveEventHandlers::kTypingExpiryMs);
    EXPECT_EQ(typing.count(), 2) << "the typing line expires with a signal of its own";
    EXPECT_TRUE(app->labels()->typingLine(QStringLiteral("g")).isEmpty());

    live->onRemoteReadReceipt(QStringLiteral("dm"), QStringLiteral("u2"), 7);
    ASSERT_EQ(reads.count(), 1);
    EXPECT_EQ(reads.at(0).at(0).toString(), QStringLiteral("dm"));
    // Still the two from before, the start and the expiry: a read mark must not announce typing as
    // well.
    EXPECT_EQ(typing.count(), 2);
}
