// The service's state file: what a save writes comes back after a restart, including changes made
// between two saves of the same running store.
#include "localservice/Store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using localservice::State;
using localservice::Store;
using localservice::StoredChat;
using localservice::StoredMessage;

StoredMessage message(const std::string &id, std::int64_t seq, const std::string &text)
{
    StoredMessage m;
    m.id = id;
    m.seq = seq;
    m.senderId = "u1";
    m.text = text;
    return m;
}

StoredChat chat(const std::string &id, int messages)
{
    StoredChat c;
    c.id = id;
    c.kind = "group";
    for (int i = 1; i <= messages; ++i)
        c.messages.push_back(message(id + "-m" + std::to_string(i), i, "text " + std::to_string(i)));
    c.nextSeq = messages + 1;
    return c;
}

std::vector<std::string> texts(const StoredChat &c)
{
    std::vector<std::string> out;
    for (const auto &m : c.messages)
        out.push_back(m.id + "=" + m.text + (m.reactions.empty() ? "" : "+" + m.reactions[0].emoji));
    return out;
}

TEST(LocalServiceStore, ChangesBetweenSavesSurviveARestart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = dir.path().toStdString();
    {
        Store store(folder);
        EXPECT_FALSE(store.load());
        store.start();
        {
            const std::lock_guard lock(store.mutex());
            store.state().chats = {chat("a", 3), chat("b", 2), chat("c", 1)};
            store.changed();
        }
        ASSERT_TRUE(store.waitSaved(std::chrono::seconds(10)));
        {
            const std::lock_guard lock(store.mutex());
            State &state = store.state();
            // a: appended only; b: edited, reacted and appended; c: deleted and appended (same count).
            state.chats[0].messages.push_back(message("a-m4", 4, "new in a"));
            state.chats[0].members.push_back(localservice::Member::of("u2", "member"));
            state.chats[1].messages[0].text = "edited";
            state.chats[1].messages[1].reactions.push_back({"👍", {"u1"}});
            ++state.chats[1].rewrites;
            state.chats[1].messages.push_back(message("b-m3", 3, "new in b"));
            state.chats[2].messages.clear();
            ++state.chats[2].rewrites;
            state.chats[2].messages.push_back(message("c-m2", 2, "new in c"));
            state.chats.push_back(chat("d", 1));
            store.changed();
        }
        store.close();
    }
    Store reopened(folder);
    ASSERT_TRUE(reopened.load());
    const auto &chats = reopened.state().chats;
    ASSERT_EQ(chats.size(), 4u);
    EXPECT_EQ(
        texts(chats[0]), (std::vector<std::string>{"a-m1=text 1", "a-m2=text 2", "a-m3=text 3", "a-m4=new in a"}));
    EXPECT_EQ(chats[0].members.size(), 1u);
    EXPECT_EQ(texts(chats[1]), (std::vector<std::string>{"b-m1=edited", "b-m2=text 2+👍", "b-m3=new in b"}));
    EXPECT_EQ(texts(chats[2]), (std::vector<std::string>{"c-m2=new in c"}));
    EXPECT_EQ(texts(chats[3]), (std::vector<std::string>{"d-m1=text 1"}));
}

} // namespace
