// Comment threads of channel posts: one lookup per post at a time, opening a thread merges its messages once,
// the thread root lives only while its group is open, counts from the live stream.
#include "AppStateFixture.h"
#include "FakeGuilds.h"

#include "state/messages/DiscussionState.h"
#include "state/stores/MessageStore.h"

namespace {

// Sets up channel "ch", linked to group "grp", with a discussion for post p1. The comments live in
// the group as messages m1 and m2 under root1, and lookups are keyed as "channel|post".
class DiscussionStateTest : public AppStateTest
{
protected:
    FakeGuilds fake;

    void SetUp() override
    {
        AppStateTest::SetUp();
        // Discussions go through their own fake, so their calls are recorded in fake.calls and not
        // in the calls of the main backend.
        app->discussion()->setBackend(&fake);
        model::Chat channel = chat(QStringLiteral("ch"), {}, true);
        channel.kind = QStringLiteral("channel");
        channel.linkedChatId = QStringLiteral("grp");
        model::Chat group = chat(QStringLiteral("grp"), {}, true);
        group.kind = QStringLiteral("group");
        loadChats({channel, group, chat(QStringLiteral("d1"), QStringLiteral("u2"))});
        fake.discussions.insert(
            QStringLiteral("ch|p1"), {QStringLiteral("grp"), QStringLiteral("root1"), 2, {QStringLiteral("a.png")}});
        model::Message c1 = message(QStringLiteral("m1"), 11, QStringLiteral("first"));
        model::Message c2 = message(QStringLiteral("m2"), 12, QStringLiteral("second"));
        c1.setThreadRootId(QStringLiteral("root1"));
        c2.setThreadRootId(QStringLiteral("root1"));
        // The comments are given newest first, so the merge has to put them in sequence order
        // itself.
        fake.threads.insert(QStringLiteral("root1"), {c2, c1});
    }
    state::DiscussionState *discussion() const { return app->discussion(); }
    model::Chat channel() const { return *app->chatList()->find(QStringLiteral("ch")); }
    // Counts copies of a message, so a double merge shows up as 2. A chat without a list gives 0,
    // and messages without an id never match.
    int loadedWithId(const QString &chatId, const QString &id) const
    {
        int n = 0;
        if (const auto *list = app->history()->list(chatId))
            for (const auto &m : *list)
                n += m->id == id;
        return n;
    }
};

TEST_F(DiscussionStateTest, OneLookupPerPostAtATime)
{
    const model::Message post = message(QStringLiteral("p1"), 5);
    // Keeps the lookup unanswered, so the second countFor falls while the first request is still
    // out and must not start another.
    fake.held.insert(QStringLiteral("getDiscussion"));
    EXPECT_EQ(discussion()->countFor(channel(), post), 0); // the message's own count until found
    EXPECT_EQ(discussion()->countFor(channel(), post), 0);
    EXPECT_EQ(fake.calls, QStringList{QStringLiteral("getDiscussion ch|p1")});
    fake.gate.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(discussion()->countFor(channel(), post), 2);
    // The same answer carries the count and the avatars, so reading them costs no further call.
    EXPECT_EQ(discussion()->recentAvatarsFor(QStringLiteral("ch"), QStringLiteral("p1")),
        QStringList{QStringLiteral("a.png")});
    EXPECT_EQ(fake.calls.size(), 1); // found: not asked again

    // Posts that offer no comments are never looked up.
    model::Message system = message(QStringLiteral("p2"), 6);
    // A system event offers no comments, and neither does a post in a channel without a linked
    // group. Both are ruled out before any lookup.
    system.system = model::SystemEvent();
    model::Chat unlinked = channel();
    unlinked.linkedChatId.clear();
    fake.calls.clear();
    discussion()->countFor(channel(), system);
    discussion()->countFor(unlinked, message(QStringLiteral("p3"), 7));
    EXPECT_TRUE(fake.calls.isEmpty());
}

TEST_F(DiscussionStateTest, OpeningTwiceMergesTheThreadOnce)
{
    QCoro::waitFor(discussion()->open(QStringLiteral("ch"), QStringLiteral("p1")));
    EXPECT_EQ(app->nav()->active(), QStringLiteral("grp"));
    EXPECT_EQ(discussion()->openThreadRootId(), QStringLiteral("root1"));
    EXPECT_EQ(app->composer()->openThreadRootId(), QStringLiteral("root1"));
    // The second opening fetches into a group that already holds m1 and m2, so messages have to be
    // matched by id to stay single.
    QCoro::waitFor(discussion()->open(QStringLiteral("ch"), QStringLiteral("p1")));
    EXPECT_EQ(loadedWithId(QStringLiteral("grp"), QStringLiteral("m1")), 1);
    EXPECT_EQ(loadedWithId(QStringLiteral("grp"), QStringLiteral("m2")), 1);
    const auto *list = app->history()->list(QStringLiteral("grp"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(
        std::is_sorted(list->begin(), list->end(), [](const auto &a, const auto &b) { return a->seq < b->seq; }));
    EXPECT_EQ(fake.calls.filter(QStringLiteral("getDiscussion")).size(), 1); // the second opening knew it

    // Closing returns to the channel the thread was opened from and clears the root in the
    // composer.
    discussion()->close();
    EXPECT_EQ(app->nav()->active(), QStringLiteral("ch"));
    EXPECT_TRUE(app->composer()->openThreadRootId().isEmpty());
}

TEST_F(DiscussionStateTest, AnotherChatEndsTheThread)
{
    QCoro::waitFor(discussion()->open(QStringLiteral("ch"), QStringLiteral("p1")));
    // Leaving the group must clear the root in the discussion, the composer and the tags alike. A
    // root left in the composer would turn the next ordinary group message into a comment.
    app->nav()->openChat(QStringLiteral("d1"));
    EXPECT_TRUE(discussion()->openThreadRootId().isEmpty());
    EXPECT_TRUE(app->composer()->openThreadRootId().isEmpty());
    EXPECT_TRUE(app->tags()->threadRootId().isEmpty());
    // Back in the group by hand, a message is no comment.
    app->nav()->openChat(QStringLiteral("grp"));
    EXPECT_TRUE(app->composer()->openThreadRootId().isEmpty());
}

TEST_F(DiscussionStateTest, PostWithoutDiscussionOpensNothing)
{
    // The fake has no entry for "ch|nope", so the open ends without changing the active chat or
    // setting a root.
    QCoro::waitFor(discussion()->open(QStringLiteral("ch"), QStringLiteral("nope")));
    EXPECT_TRUE(app->nav()->active().isEmpty());
    EXPECT_TRUE(discussion()->openThreadRootId().isEmpty());
}

TEST_F(DiscussionStateTest, LiveCountReplacesTheLookup)
{
    // The post has to be loaded, because the live count is written to its stored record.
    backend.history[QStringLiteral("ch")] = {message(QStringLiteral("p1"), 5)};
    open(QStringLiteral("ch"));
    QCoro::waitFor(discussion()->open(QStringLiteral("ch"), QStringLiteral("p1")));
    // The lookup said 2. The live count of 9 drops that answer and goes into the stored message,
    // so the two cannot disagree.
    discussion()->applyCountEnvelope(QStringLiteral("ch"), QStringLiteral("p1"), 9);
    EXPECT_FALSE(discussion()->resolved().contains(QStringLiteral("ch|p1")));
    EXPECT_EQ(app->messageStore()->findById(QStringLiteral("ch"), QStringLiteral("p1"))->commentCount(), 9);
    // With any lookup held back and a newly made message passed in, the 9 can only come from the
    // stored record.
    fake.held.insert(QStringLiteral("getDiscussion"));
    EXPECT_EQ(discussion()->countFor(channel(), message(QStringLiteral("p1"), 5)), 9);
    // Releases a call that may still be held before the fixture that owns the gate goes away.
    fake.gate.open();
    QCoreApplication::processEvents();
}

} // namespace
