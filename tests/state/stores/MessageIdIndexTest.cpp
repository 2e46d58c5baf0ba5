// The id index of a chat's loaded messages: every id finds its message through the table's growth, an id not
// held finds nothing, the two ways in (replace, or keep what is there) keep their difference, and erasing
// (a long history's window giving its newest rows back) leaves every other id found.
#include "state/stores/MessageIdIndex.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using state::MessageIdIndex;
using state::MessagePtr;

MessagePtr record(const QString &id)
{
    auto m = std::make_shared<model::Message>();
    m->id = id;
    return m;
}

QString idOf(int i)
{
    return QStringLiteral("m%1").arg(i);
}

TEST(MessageIdIndex, EveryIdFindsItsMessageThroughGrowthAndOthersFindNothing)
{
    struct Case
    {
        const char *name;
        size_t reserved;
        int held; // assigned first, as a list is indexed
        int pagedFrom; // then older pages of 60 from this id down to 0, some overlapping what is held
        int pagedTo;
    };
    const Case cases[] = {
        {"pages only", 0, 0, 0, 5000},
        {"a long history, then pages", 3000, 3000, 2500, 9000},
        {"a short history, then pages", 0, 10, 0, 700},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageIdIndex index;
        index.reserve(c.reserved);
        std::map<int, MessagePtr> held;
        for (int i = 0; i < c.held; ++i) {
            held[i] = record(idOf(i));
            index.assign(idOf(i), held[i]);
        }
        for (int from = c.pagedFrom; from < c.pagedTo; from += 60) {
            for (int i = from; i < std::min(from + 60, c.pagedTo); ++i) {
                const MessagePtr m = record(idOf(i));
                ASSERT_EQ(index.insertNew(idOf(i), m), !held.contains(i)) << i;
                held.emplace(i, m);
            }
        }
        ASSERT_EQ(index.size(), held.size());
        for (const auto &[i, m] : held)
            ASSERT_EQ(index.find(idOf(i)), m) << i;
        for (const QString &absent : {idOf(c.pagedTo), idOf(-1), QStringLiteral("m"), QString()})
            EXPECT_FALSE(index.contains(absent)) << absent.toStdString();
    }
}

TEST(MessageIdIndex, AssignReplacesWhileInsertNewKeepsWhatIsThere)
{
    MessageIdIndex index;
    const MessagePtr assigned = record(QStringLiteral("a"));
    const MessagePtr inserted = record(QStringLiteral("b"));
    index.assign(QStringLiteral("a"), assigned);
    ASSERT_TRUE(index.insertNew(QStringLiteral("b"), inserted));
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("b")}) {
        SCOPED_TRACE(id.toStdString());
        const MessagePtr before = index.find(id);
        EXPECT_FALSE(index.insertNew(id, record(id)));
        EXPECT_EQ(index.find(id), before);
        const MessagePtr other = record(id);
        index.assign(id, other);
        EXPECT_EQ(index.find(id), other);
    }
    EXPECT_EQ(index.size(), 2u);

    index.clear();
    EXPECT_FALSE(index.contains(QStringLiteral("a")));
    EXPECT_FALSE(index.contains(QStringLiteral("b")));
    index.assign(QStringLiteral("c"), assigned); // usable again after a clear
    EXPECT_EQ(index.find(QStringLiteral("c")), assigned);
}

TEST(MessageIdIndex, ErasedIdsFindNothingAndEveryOtherIdStillFindsItsMessage)
{
    // Pages in at the front and out at the back, as a window moves through a long history, with ids whose
    // probes collide among those erased and those kept.
    MessageIdIndex index;
    std::map<int, MessagePtr> held;
    int newest = -1;
    for (int from = 5000; from >= 0; from -= 60) {
        for (int i = from; i < from + 60; ++i) {
            held[i] = record(idOf(i));
            ASSERT_TRUE(index.insertNew(idOf(i), held[i]));
        }
        newest = std::max(newest, from + 59);
        while (held.size() > 700) {
            const int gone = held.rbegin()->first;
            ASSERT_TRUE(index.erase(idOf(gone))) << gone;
            held.erase(gone);
        }
        ASSERT_EQ(index.size(), held.size());
    }
    for (const auto &[i, m] : held)
        ASSERT_EQ(index.find(idOf(i)), m) << i;
    for (int i = held.rbegin()->first + 1; i <= newest; ++i)
        ASSERT_FALSE(index.contains(idOf(i))) << i;
    EXPECT_FALSE(index.erase(idOf(newest))) << "erased already";
    EXPECT_FALSE(index.erase(QStringLiteral("never held")));

    // Emptied and filled again.
    for (const auto &[i, m] : held)
        ASSERT_TRUE(index.erase(idOf(i)));
    EXPECT_EQ(index.size(), 0u);
    ASSERT_TRUE(index.insertNew(idOf(1), record(idOf(1))));
    EXPECT_TRUE(index.contains(idOf(1)));
}

} // namespace
