// The id index of a chat's loaded messages: every id finds its message through the table's growth, an id
// not held finds nothing, and the two ways in (replace, or keep what is there) keep their difference.
#include "state/MessageIdIndex.h"

#include <gtest/gtest.h>

namespace {

using state::MessageIdIndex;
using state::MessagePtr;

MessagePtr record(const QString &id)
{
    auto m = std::make_shared<model::Message>();
    m->id = id;
    return m;
}

TEST(MessageIdIndex, EveryIdFindsItsMessageThroughGrowthAndOthersFindNothing)
{
    for (const size_t reserved : {size_t(0), size_t(3000)}) {
        SCOPED_TRACE(reserved);
        MessageIdIndex index;
        index.reserve(reserved);
        std::vector<MessagePtr> held;
        for (int i = 0; i < 5000; ++i) {
            held.push_back(record(QStringLiteral("m%1").arg(i)));
            ASSERT_TRUE(index.insertNew(*held.back()->id, held.back()));
        }
        ASSERT_EQ(index.size(), held.size());
        for (const MessagePtr &m : held)
            ASSERT_EQ(index.find(*m->id), m) << m->id->toStdString();
        for (const QString &absent : {QStringLiteral("m5000"), QStringLiteral("m"), QString(), QStringLiteral("M1")})
            EXPECT_FALSE(index.contains(absent)) << absent.toStdString();
    }
}

TEST(MessageIdIndex, AssignReplacesWhileInsertNewKeepsWhatIsThere)
{
    MessageIdIndex index;
    const MessagePtr first = record(QStringLiteral("m1"));
    const MessagePtr second = record(QStringLiteral("m1"));
    ASSERT_TRUE(index.insertNew(QStringLiteral("m1"), first));
    EXPECT_FALSE(index.insertNew(QStringLiteral("m1"), second));
    EXPECT_EQ(index.find(QStringLiteral("m1")), first);
    index.assign(QStringLiteral("m1"), second);
    EXPECT_EQ(index.find(QStringLiteral("m1")), second);
    EXPECT_EQ(index.size(), 1u);

    index.clear();
    EXPECT_FALSE(index.contains(QStringLiteral("m1")));
    index.assign(QStringLiteral("m2"), first); // usable again after a clear
    EXPECT_EQ(index.find(QStringLiteral("m2")), first);
}

} // namespace
