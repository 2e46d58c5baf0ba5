/*
 * Checks how fetched history pages are combined with the messages in memory, and the sorting,
 * hiding and retry delays that go with it. msg() makes shared records and ids() reduces a list to
 * strings, so a test can compare order while still holding the pointers it put in. Messages
 * without an id stand for echoes and are shown by their time.
 */
#include "state/stores/HistoryMerge.h"

#include <gtest/gtest.h>

#include <random>

using state::MessageList;
using state::MessagePtr;

namespace {

MessagePtr msg(const char *id, qint64 seq, qint64 time, const char *text = "")
{
    auto m = std::make_shared<model::Message>();
    if (id)
        m->id = QString::fromUtf8(id);
    m->seq = seq;
    m->timeUnix = time;
    m->text = QString::fromUtf8(text);
    return m;
}

QStringList ids(const MessageList &list)
{
    QStringList out;
    for (const auto &m : list)
        out << m->id.value_or(QStringLiteral("<echo:%1>").arg(m->timeUnix));
    return out;
}

TEST(HistoryMerge, EmptyMemoryTakesThePageAsItIs)
{
    MessageList page{msg("b", 2, 20), msg("a", 1, 10)};
    const auto merged = state::mergeHistoryPage({}, page);
    EXPECT_EQ(ids(merged), (QStringList{"b", "a"})); // no sorting
}

TEST(HistoryMerge, KnownIdsKeepTheirRecordWithTheServerFieldsCopiedOn)
{
    auto mine = msg("a", 1, 10, "old");
    mine->transcriptShown = true; // local state
    MessageList memory{mine};
    auto pageCopy = msg("a", 1, 10, "edited on another device");
    pageCopy->edited = true;
    pageCopy->setCommentCount(4);
    const auto merged = state::mergeHistoryPage(memory, {pageCopy});
    ASSERT_EQ(merged.size(), 1u);
    // The same object must survive, so other holders of the pointer see the new text while
    // transcriptShown stays.
    EXPECT_EQ(merged[0].get(), mine.get());
    EXPECT_EQ(mine->text, QStringLiteral("edited on another device"));
    EXPECT_TRUE(mine->edited);
    EXPECT_EQ(mine->commentCount(), 4);
    EXPECT_TRUE(mine->transcriptShown);
}

TEST(HistoryMerge, EchoesStaySortedByTimeAndOlderMissingMessagesGo)
{
    MessageList memory{msg("m5", 5, 50), msg("m12", 12, 120), msg(nullptr, 0, 95), msg("m7", 7, 70)};
    MessageList page{msg("m9", 9, 90), msg("m7", 7, 70), msg("m8", 8, 80)};
    const auto merged = state::mergeHistoryPage(memory, page);
    // seq 5 is older than the page's newest (9) and missing from it: dropped; seq 12 is newer: kept.
    EXPECT_EQ(ids(merged), (QStringList{"m7", "m8", "m9", "<echo:95>", "m12"}));
}

TEST(HistoryMerge, CopiesOfOnePostCollapseToTheFirstInOrder)
{
    auto a = msg("x1", 3, 30);
    a->setPostChatId("ch");
    a->setPostId("p1");
    auto b = msg("x2", 4, 40);
    b->setPostChatId("ch");
    b->setPostId("p1");
    // The page lists x2 first, yet x1 wins with seq 3 before 4, so the choice follows the sorted
    // order. m10 keeps the memory from being empty, where the page would be taken as it is.
    const auto merged = state::mergeHistoryPage({msg("m10", 10, 100)}, {b, a});
    EXPECT_EQ(ids(merged), (QStringList{"x1", "m10"}));
}

TEST(HistoryMerge, SortIsAStrictOrderEvenWhenSequenceAndTimeDisagree)
{
    // seq 1 @10, seq 2 @5 and an echo @7 form a cycle under "seq when both, else time".
    MessageList list{msg(nullptr, 0, 7), msg("s2", 2, 5), msg("s1", 1, 10)};
    // By sequence s1 precedes s2, but by time s2 at 5 precedes the echo at 7, which precedes s1 at
    // 10. A comparator with such a cycle is undefined behaviour in std::sort.
    state::sortMessages(list);
    // Numbered messages keep their sequence order; the echo goes by time before the first later one.
    EXPECT_EQ(ids(list), (QStringList{"<echo:7>", "s1", "s2"}));

    // Where sequence and time agree the result is the plain order, whatever the input order.
    std::mt19937 rng(7);
    MessageList many;
    for (int i = 1; i <= 200; ++i)
        many.push_back(i % 5 == 0 ? msg(nullptr, 0, i * 10 + 5) : msg(qPrintable(QString::number(i)), i, i * 10));
    for (int round = 0; round < 20; ++round) {
        std::shuffle(many.begin(), many.end(), rng);
        state::sortMessages(many);
        for (size_t k = 1; k < many.size(); ++k)
            ASSERT_LE(many[k - 1]->timeUnix, many[k]->timeUnix);
    }
}

TEST(HistoryMerge, OlderPageKeepsOnlyNewIdsAndPosts)
{
    auto post = msg("p", 20, 200);
    post->setPostChatId("c");
    post->setPostId("9");
    MessageList memory{msg("a", 30, 300), post};
    auto samePost = msg("q", 10, 100);
    samePost->setPostChatId("c");
    samePost->setPostId("9");
    MessageList page{msg("z", 5, 50), msg("a", 30, 300), samePost, msg("z", 5, 50), msg(nullptr, 0, 60)};
    // a goes by its id, q by its post c/9 and the second z as a repeat within the page; the echo
    // has no id and stays.
    EXPECT_EQ(ids(state::olderPageNew(memory, page)), (QStringList{"z", "<echo:60>"}));
}

TEST(HistoryMerge, HiddenMessagesAreFilteredAndNothingIsCopiedWhenNoneAre)
{
    MessageList list{msg("a", 1, 1), msg(nullptr, 0, 2), msg("b", 2, 3)};
    const auto same = state::withoutHidden("c1", list, {});
    EXPECT_EQ(ids(same), ids(list));
    // The c2 key names a too, but a in c1 stays: hiding is per chat.
    const QSet<QString> hidden{state::hiddenMsgKey("c1", "b"), state::hiddenMsgKey("c2", "a")};
    EXPECT_EQ(ids(state::withoutHidden("c1", list, hidden)), (QStringList{"a", "<echo:2>"}));
    EXPECT_EQ(state::hiddenMsgKey("c", "m"), QStringLiteral("c\x1Fm"));
}

TEST(HistoryMerge, RetryDelaysDoubleToEightSeconds)
{
    // 500 doubled n - 1 times and capped: n = 5 reaches 8000, and the later ones stay there.
    const qint64 expected[] = {500, 1000, 2000, 4000, 8000, 8000, 8000};
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(state::historyRetryDelayMs(n), expected[n - 1]) << n;
}

} // namespace
