// The result list of the sidebar search: sections, headers, keys and subtitles.
#include "features/sidebar/SearchResultRows.h"

#include <gtest/gtest.h>

using namespace sidebar;

namespace {

// Checks how search hits are laid out as one ordered list of rows and how their second lines are
// worded. The sample lists feed the row builder, and the rows are flattened to strings with
// headers marked by "# ", so one comparison covers order, sections and keys. The subtitle helpers
// are tested apart, on user and group results made by hand.
QStringList keysOf(const std::vector<ResultRow> &rows)
{
    QStringList keys;
    for (const auto &r : rows)
        keys << (r.kind == ResultRow::Kind::Header ? QStringLiteral("# ") + r.key : r.key);
    return keys;
}

SearchLists sample()
{
    SearchLists lists;
    model::Chat chat;
    chat.id = QStringLiteral("c1");
    chat.name = QStringLiteral("Team");
    chat.group = true;
    lists.chats << chat;
    lists.chatsById.insert(chat.id, chat);
    model::UserResult user;
    user.id = QStringLiteral("u1");
    user.username = QStringLiteral("anna");
    lists.users.push_back(user);
    model::MessageHit known, unknown;
    known.chatId = QStringLiteral("c1");
    known.message.id = QStringLiteral("m1");
    known.message.text = QStringLiteral("hello there");
    // This hit names a chat that chatsById does not hold and has no message id, which exercises
    // the fallbacks.
    unknown.chatId = QStringLiteral("gone");
    lists.messages << known << unknown;
    lists.query = QStringLiteral("hello");
    return lists;
}

} // namespace

TEST(SearchResultRows, HeadersOnlyInTheCombinedView)
{
    const SearchLists lists = sample();
    // The hit without a message id still gets a row; its key just ends after the second colon.
    EXPECT_EQ(keysOf(resultRows(lists, QStringLiteral("all"))),
        QStringList({"# Чаты", "chat:c1", "# Глобальный поиск", "user:u1", "# Сообщения", "msg:c1:m1", "msg:gone:"}));
    EXPECT_EQ(keysOf(resultRows(lists, QStringLiteral("people"))), QStringList({"user:u1"}));
    EXPECT_EQ(keysOf(resultRows(lists, QStringLiteral("chats"))), QStringList({"chat:c1"}));
}

TEST(SearchResultRows, MessageOfAnUnknownChatAndWithoutId)
{
    const auto rows = resultRows(sample(), QStringLiteral("messages"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].title, QStringLiteral("Team"));
    // With no chat to take a name from, the title falls back to the chat id and the avatar fields
    // stay empty.
    EXPECT_EQ(rows[1].title, QStringLiteral("gone"));
    EXPECT_TRUE(rows[1].gradient.isEmpty());
    EXPECT_TRUE(rows[1].initials.isEmpty());
    EXPECT_EQ(rows[1].messageId, QString());
}

TEST(SearchResultRows, Subtitles)
{
    model::UserResult user;
    user.username = QStringLiteral("anna");
    user.usernames = {QStringLiteral("ANNA"), QStringLiteral("annie")};
    const QString subtitle = userSubtitle(user);
    EXPECT_TRUE(subtitle.startsWith(QStringLiteral("@anna · "))) << subtitle.toStdString();
    // ANNA is the main username in other letter case, so it is dropped as a duplicate while annie
    // stays.
    EXPECT_FALSE(subtitle.contains(QStringLiteral("ANNA")));
    EXPECT_TRUE(subtitle.contains(QStringLiteral("annie")));

    model::GroupResult group;
    // Without a username the label stands alone, with no separator after it.
    EXPECT_EQ(groupSubtitle(group, QStringLiteral("Канал"), QStringLiteral("Группа")), QStringLiteral("Группа"));
    group.channel = true;
    group.username = QStringLiteral("news");
    EXPECT_EQ(groupSubtitle(group, QStringLiteral("Канал"), QStringLiteral("Группа")), QStringLiteral("Канал · @news"));
}
