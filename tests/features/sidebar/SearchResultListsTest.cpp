// What the sidebar search and the narrow search share over the application state: the snapshot of the hits,
// the rows as the views read them and the opening of a hit through the lookup.
#include "features/sidebar/SearchResultLists.h"
#include "state/ListsFixture.h"
#include "state/chatlist/SearchState.h"
#include "state/messages/JumpState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/ChatListSync.h"

#include <QVariantMap>

namespace {

using sidebar::ResultRow;

// Checks the path from the search state to an opened chat: hits are gathered into plain lists,
// rows are turned into maps for the views, and a picked row is opened through the lookup. The
// first test fills the lists by hand and compares the returned chat id, the open chat and the jump
// target for rows of different kinds. The second reads its lists from the live state, then maps
// rows made by hand.
class SearchResultListsTest : public ListsTest
{ };

TEST_F(SearchResultListsTest, LookupOpensUserGroupAndMessageHitsAndNamesTheirChat)
{
    loadChats({chat(QStringLiteral("dm_a"), QStringLiteral("u_a")), chat(QStringLiteral("g_1"), {}, true)});
    sidebar::SearchLists lists;
    model::GroupResult group;
    group.id = QStringLiteral("g_1");
    lists.groups = {group};
    model::UserResult user;
    user.id = QStringLiteral("u9");
    user.name = QStringLiteral("Nine");
    lists.users = {user};
    // u9 has no chat in the loaded list, so the expected id is built from the two user ids.
    const QString userDm = state::dmIdFor(app->myUserId(), QStringLiteral("u9"));

    struct Case
    {
        const char *name;
        ResultRow::Kind kind;
        int index;
        const char *told; // the chat the caller is told of; nullptr for none
        QString active; // the open chat afterwards; empty: the one before
        const char *jump;
    };
    // Index picks the entry in the hit list for group and user rows: with one group, 0 opens g_1
    // and 1 opens nothing, and -1 is out of range for users. A message row goes by its chat and
    // message ids, so -1 does not stop it.
    const Case cases[] = {
        {"message", ResultRow::Kind::Message, -1, "dm_a", QStringLiteral("dm_a"), "m5"},
        {"listed group", ResultRow::Kind::Group, 0, "g_1", QStringLiteral("g_1"), ""},
        {"group past the list", ResultRow::Kind::Group, 1, nullptr, {}, ""},
        {"user", ResultRow::Kind::User, 0, nullptr, userDm, ""},
        {"user past the list", ResultRow::Kind::User, -1, nullptr, {}, ""},
        {"chat: the caller's own", ResultRow::Kind::Chat, -1, nullptr, {}, ""},
        {"header", ResultRow::Kind::Header, -1, nullptr, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with g_1 open and no jump target, so a jump left by the case before
        // cannot satisfy the checks.
        open(QStringLiteral("g_1"));
        app->jumps()->setJumpTarget(std::nullopt);
        const QString before = app->nav()->active();
        ResultRow row;
        row.kind = c.kind;
        row.index = c.index;
        // The ids are set whatever the kind, so the other cases also show that a message id on
        // their row starts no jump.
        row.chatId = QStringLiteral("dm_a");
        row.messageId = QStringLiteral("m5");
        const std::optional<QString> told = sidebar::openLookupResult(*app->lookup(), row, lists);
        // A user hit opens its chat yet returns nothing, so the result and the open chat are
        // checked apart.
        EXPECT_EQ(told.has_value(), c.told != nullptr);
        if (told && c.told)
            EXPECT_EQ(*told, QString::fromLatin1(c.told));
        EXPECT_EQ(app->nav()->active(), c.active.isEmpty() ? before : c.active);
        EXPECT_EQ(app->jumps()->jumpTargetText(), QString::fromLatin1(c.jump));
    }
}

TEST_F(SearchResultListsTest, ListsFollowTheStateAndRowsNameTheirChat)
{
    loadChats(
        {chat(QStringLiteral("dm_a"), QStringLiteral("u_a")), chat(QStringLiteral("dm_b"), QStringLiteral("u_b"))});
    app->search()->setChatSearch(QStringLiteral("Chat dm_a"));
    const sidebar::SearchLists lists = sidebar::searchListsOf(*app);
    EXPECT_EQ(lists.query, QStringLiteral("Chat dm_a"));
    EXPECT_EQ(lists.chatsById.size(), 2);
    ASSERT_FALSE(lists.chats.isEmpty());
    EXPECT_EQ(lists.chats.first().id, QStringLiteral("dm_a"));

    // The kind is left at its default, which the maps below report as header.
    ResultRow header;
    header.key = QStringLiteral("Чаты");
    ResultRow hit;
    hit.kind = ResultRow::Kind::Chat;
    hit.key = QStringLiteral("chat:dm_a");
    hit.chatId = QStringLiteral("dm_a");
    ResultRow group;
    group.kind = ResultRow::Kind::Group;
    group.chatId = QStringLiteral("g_1"); // a group's id goes through its index, never the row's chat
    const QVariantList maps = sidebar::resultRowMaps({header, hit, group});
    ASSERT_EQ(maps.size(), 3);
    EXPECT_EQ(maps[0].toMap()[QStringLiteral("kind")], QStringLiteral("header"));
    EXPECT_EQ(maps[1].toMap()[QStringLiteral("kind")], QStringLiteral("chat"));
    EXPECT_EQ(maps[1].toMap()[QStringLiteral("chatId")], QStringLiteral("dm_a"));
    EXPECT_EQ(maps[2].toMap()[QStringLiteral("kind")], QStringLiteral("group"));
    EXPECT_TRUE(maps[2].toMap()[QStringLiteral("chatId")].toString().isEmpty());
}

} // namespace
