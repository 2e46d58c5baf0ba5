/*
 * Checks the functions that drop duplicate chats, compare a poll with the current list, merge a
 * poll into it and mark the saved chat. Each test builds its own lists with chat() and passes them
 * straight in, so no state carries over between tests. ids() turns a result into a string list,
 * which checks membership and order in one comparison.
 */
#include "state/stores/ChatListSync.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using state::ChatList;

namespace {

model::Chat chat(const char *id, const char *peer = "", bool group = false)
{
    model::Chat c;
    c.id = QString::fromUtf8(id);
    c.peerId = QString::fromUtf8(peer);
    c.group = group;
    c.name = c.id;
    return c;
}

QStringList ids(const ChatList &list)
{
    QStringList out;
    for (const auto &c : list)
        out << c.id;
    return out;
}

TEST(ChatListSync, DedupeTable)
{
    struct Case
    {
        const char *name;
        ChatList in;
        QStringList out;
    };
    // The second case runs as u1, so dm_u1_u2 is the canonical id for peer u2: it beats old_u2
    // though that comes earlier, and keeps its own place after g.
    const Case cases[] = {
        {"empty ids and repeated ids", {chat(""), chat("a"), chat("b"), chat("a")}, {"a", "b"}},
        {"canonical direct chat wins", {chat("old_u2", "u2"), chat("g", "", true), chat("dm_u1_u2", "u2")},
            {"g", "dm_u1_u2"}},
        {"first of two non-canonical wins", {chat("x", "u3"), chat("y", "u3")}, {"x"}},
        {"groups and guild channels are never merged by peer", {chat("g1", "u2", true), chat("g2", "u2", true)},
            {"g1", "g2"}},
    };
    for (const auto &c : cases) {
        // Starts as true so that the last case, where nothing is dropped, passes only if
        // dedupeChats writes false itself.
        bool changed = true;
        const auto out = state::dedupeChats(c.in, QStringLiteral("u1"), &changed);
        EXPECT_EQ(ids(out), c.out) << c.name;
        EXPECT_EQ(changed, ids(c.in) != c.out) << c.name;
    }
}

TEST(ChatListSync, PollSignatureIgnoresDescriptiveFields)
{
    ChatList a{chat("a")};
    ChatList b = a;
    b[0].description = "new description";
    b[0].av = "red";
    EXPECT_EQ(state::chatPollSig(a), state::chatPollSig(b));
    EXPECT_TRUE(state::samePollSignature(a, b));
    // A peer's emoji status shows in the row and the header: a poll that brings another one is taken.
    ChatList withStatus = b;
    withStatus[0].emojiStatus = QStringLiteral("🔥");
    EXPECT_FALSE(state::samePollSignature(b, withStatus));
    // The chat's settings decide what the header offers (its call buttons, the sender's name, the composer).
    for (const auto &set :
        std::vector<std::function<void(model::Chat &)>>{[](model::Chat &c) { c.callsDisabled = true; },
            [](model::Chat &c) { c.signMessages = true; }, [](model::Chat &c) { c.myPerms = 0xff; }}) {
        // A fresh copy for each setting, so one changed field alone must make the difference.
        ChatList changed = b;
        set(changed[0]);
        EXPECT_FALSE(state::samePollSignature(b, changed));
        EXPECT_NE(state::chatPollSig(b), state::chatPollSig(changed));
    }
    // b still has the changed description and av, shown above not to count, so unread alone tells
    // the two apart.
    b[0].unread = 1;
    EXPECT_NE(state::chatPollSig(a), state::chatPollSig(b));
    EXPECT_FALSE(state::samePollSignature(a, b));
    EXPECT_TRUE(state::chatPollSig(a).endsWith(QStringLiteral("\tfalse\n")));
}

TEST(ChatListSync, MergeRules)
{
    auto l1 = chat("keep");
    l1.memberCount = 5;
    l1.draft = "draft here";
    l1.prev = "opened text";
    l1.timeUnix = 100;
    l1.unread = 0;
    auto s1 = chat("keep");
    s1.prev = "encrypted";
    s1.timeUnix = 100;
    s1.unread = 3;
    auto l2 = chat("gone");
    auto l3 = chat("active");
    l3.unread = 1;
    l3.timeUnix = 1;
    auto s3 = chat("active");
    s3.unread = 7;
    s3.timeUnix = 2;
    auto sNew = chat("new");
    // The known chats come out in their local order, keep then active, though the poll has active
    // first; new goes in front, and gone is dropped because the poll lacks it.
    const auto merged = state::mergePolledChats({l1, l2, l3}, {s3, sNew, s1}, QStringLiteral("active"));
    EXPECT_EQ(ids(merged), (QStringList{"new", "keep", "active"}));
    const auto &keep = merged[1];
    EXPECT_EQ(keep.memberCount, 5);
    EXPECT_EQ(keep.draft, QStringLiteral("draft here"));
    EXPECT_EQ(keep.prev, QStringLiteral("opened text"));
    EXPECT_EQ(keep.unread, 0); // read here and nothing new since
    EXPECT_EQ(merged[2].unread, 0); // on screen
    // Something new arrived in a chat read here: the service's count stands.
    auto s1b = s1;
    s1b.timeUnix = 101;
    // Time 101 is past the local 100 and the empty open id puts no chat on screen, so neither
    // reason to hold unread at 0 applies.
    EXPECT_EQ(state::mergePolledChats({l1}, {s1b}, {})[0].unread, 3);
}

TEST(ChatListSync, SavedRecordAndDirectIds)
{
    auto c = chat("dm_u1_u1", "u1");
    c.kind = "channel";
    c.memberCount = 3;
    c.unread = 2;
    ChatList list{chat("a"), c};
    state::markSaved(list, QStringLiteral("dm_u1_u1"));
    EXPECT_TRUE(list[1].saved);
    EXPECT_EQ(list[1].name, QStringLiteral("Избранное"));
    EXPECT_EQ(list[1].kind, QString());
    EXPECT_EQ(list[1].memberCount, 0);
    EXPECT_EQ(list[1].unread, 2);
    // The two ids are put in sorted order, so both sides of a chat derive the same id.
    EXPECT_EQ(state::dmIdFor("b", "a"), state::dmIdFor("a", "b"));
    EXPECT_EQ(state::dmIdFor("b", "a"), QStringLiteral("dm_a_b"));
}

} // namespace
