/*
 * Checks how a chat record is stored, read, copied and labelled. One fully filled chat feeds the
 * round-trip, key-order and copy tests, so those three depend on the same set of stored fields.
 * The reading tests start from a minimal valid object and alter one key at a time. The label test
 * pins the process time zone, since its expected texts are local times.
 */
#include "LocalTz.h"

#include "models/Chat.h"

#include <gtest/gtest.h>

using model::Chat;
using model::Json;

namespace {

// Returns the top-level keys in iteration order. Comparing the result with a list therefore checks
// the order of the keys as well as their presence.
std::vector<std::string> keysOf(const Json &json)
{
    std::vector<std::string> keys;
    for (const auto &item : json.items())
        keys.push_back(item.key());
    return keys;
}

// Gives every stored field a value that differs from its default, and leaves the fields that are
// not stored untouched. A new stored field belongs both here and in the key list below; otherwise
// losing it on the way through JSON would go unnoticed.
Chat fullChat()
{
    Chat chat;
    chat.id = QStringLiteral("dm_a_b");
    chat.name = QStringLiteral("Анна");
    chat.av = QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)");
    chat.txt = QStringLiteral("А");
    chat.avatarUrl = QStringLiteral("/media/a.jpg");
    chat.online = true;
    chat.prev = QStringLiteral("привет");
    chat.time = QStringLiteral("12:00");
    chat.timeUnix = 1700000000;
    chat.linkedChatId = QStringLiteral("c2");
    chat.signMessages = true;
    chat.callsDisabled = true;
    chat.unread = 3;
    chat.pin = true;
    chat.mute = true;
    chat.archived = true;
    chat.peerId = QStringLiteral("b");
    chat.pinnedMessageId = QStringLiteral("m1");
    chat.pinned = model::ReplyQuote{QStringLiteral("Анна"), QStringLiteral("текст"), QStringLiteral("m1")};
    chat.status = QStringLiteral("был(а) недавно");
    chat.group = true;
    chat.bot = true;
    chat.kind = QStringLiteral("channel");
    chat.ownerId = QStringLiteral("a");
    chat.description = QStringLiteral("d");
    chat.username = QStringLiteral("u");
    chat.memberCount = 10;
    chat.onlineCount = 2;
    chat.verified = true;
    chat.emojiStatus = QStringLiteral("custom:e1");
    return chat;
}

} // namespace

TEST(Chat, RoundTripResetsExactlyTheFieldsThatAreNeverStored)
{
    Chat chat = fullChat();
    // The expected value is copied before the unstored fields are filled. Taken later, it would
    // contain them and the final comparison would fail.
    const Chat stored = chat;
    chat.saved = true;
    chat.peerReadSeq = 7;
    chat.guildId = QStringLiteral("g");
    chat.parentId = QStringLiteral("p");
    chat.position = 4;
    // The cast comes before the shift because shifting a 32-bit int by 40 is undefined.
    chat.myPerms = qint64(1) << 40;
    chat.mentionCount = 2;
    chat.draft = QStringLiteral("draft");

    // Going through dumped text instead of the Json object also covers the encoding of the
    // Cyrillic values.
    const std::optional<Chat> back = Chat::fromJson(Json::parse(chat.toJson().dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, stored);
}

TEST(Chat, KeyOrderAndOmittedOptionalKeys)
{
    EXPECT_EQ(keysOf(fullChat().toJson()),
        (std::vector<std::string>{"id", "name", "av", "txt", "avatarUrl", "online", "prev", "time", "timeUnix",
            "linkedChatId", "signMessages", "callsDisabled", "unread", "pin", "mute", "archived", "peerId",
            "pinnedMessageId", "pinned", "status", "group", "bot", "kind", "owner_id", "description", "username",
            "memberCount", "onlineCount", "verified", "emojiStatus"}));
    Chat bare;
    // Negative numbers are left out of these two optional keys just like unset ones, whereas
    // unread is written even at 0.
    bare.timeUnix = -5;
    bare.memberCount = -1;
    EXPECT_EQ(keysOf(bare.toJson()),
        (std::vector<std::string>{"id", "name", "av", "txt", "online", "prev", "time", "unread", "pin", "mute",
            "archived", "status", "group", "bot"}));
}

TEST(Chat, StrictTypes)
{
    struct Case
    {
        const char *patch;
        bool accepted;
    };
    // The two kinds of number differ: unread refuses 2.0 because it must be an integer, while
    // memberCount takes 2.9 and cuts it. Null is read as a missing key where the key is optional,
    // but a required id refuses it. A pinned quote has to be a complete object, so one without its
    // text spoils the whole chat.
    const Case cases[] = {
        {R"({"unread": 2})", true},
        {R"({"unread": 2.0})", false},
        {R"({"unread": null})", true},
        {R"({"memberCount": 2.9})", true},
        {R"({"timeUnix": "1"})", false},
        {R"({"online": 1})", false},
        {R"({"prev": 5})", false},
        {R"({"kind": null})", true},
        {R"({"pinned": []})", false},
        {R"({"pinned": {"name": "a"}})", false},
        {R"({"pinned": null})", true},
        {R"({"id": null})", false},
        {R"({"txt": 1})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.patch);
        // The base object is valid by itself, and the patch replaces or adds a single key, so that
        // key alone decides the outcome.
        Json json = {{"id", "c"}, {"name", "n"}, {"av", "#fff"}, {"txt", "N"}};
        json.update(Json::parse(c.patch));
        QString error;
        const std::optional<Chat> chat = Chat::fromJson(json, &error);
        EXPECT_EQ(chat.has_value(), c.accepted) << error.toStdString();
        // The error text is filled exactly when the record is refused; success leaves it empty.
        EXPECT_EQ(error.isEmpty(), c.accepted);
    }
    Json json = {{"id", "c"}, {"name", "n"}, {"av", "#fff"}, {"txt", "N"}, {"memberCount", 2.9}};
    EXPECT_EQ(Chat::fromJson(json)->memberCount, 2);
    json.erase("txt");
    QString error;
    EXPECT_FALSE(Chat::fromJson(json, &error));
    EXPECT_EQ(error, QStringLiteral("Chat: \"txt\" is required"));
    EXPECT_FALSE(Chat::fromJson(Json::array()));
}

TEST(Chat, MissingKeysReadAsDefaults)
{
    // Required keys have to be present but may be empty texts.
    const std::optional<Chat> chat = Chat::fromJson({{"id", "c"}, {"name", "n"}, {"av", ""}, {"txt", ""}});
    ASSERT_TRUE(chat);
    EXPECT_TRUE(chat->kind.isEmpty());
    EXPECT_FALSE(chat->pinned);
    EXPECT_EQ(chat->unread, 0);
}

TEST(Chat, GuildChannelAndIds)
{
    Chat chat;
    chat.kind = QStringLiteral("guild_voice");
    EXPECT_TRUE(chat.isGuildChannel());
    chat.kind = QStringLiteral("group");
    EXPECT_FALSE(chat.isGuildChannel());
    // Either sign is enough: a guild kind without a guild id, or a guild id on a chat of another
    // kind.
    chat.guildId = QStringLiteral("g1");
    EXPECT_TRUE(chat.isGuildChannel());

    // Code-unit order: "Z" (0x5A) sorts before "a" (0x61); a surrogate pair sorts after U+FF5A.
    EXPECT_EQ(Chat::directChatId(QStringLiteral("a"), QStringLiteral("Z")), QStringLiteral("dm_Z_a"));
    // The ids are sorted before they are joined, so both sides of a conversation arrive at the
    // same chat id.
    EXPECT_EQ(Chat::directChatId(QStringLiteral("Z"), QStringLiteral("a")), QStringLiteral("dm_Z_a"));
    // U+1F600 is held as the units D83D DE00, and D83D is below FF5A, so the emoji comes first
    // here. Comparing whole code points would put it second and produce a different id.
    const QString astral = QString::fromUcs4(U"\U0001F600");
    const QString fullwidth = QString::fromUcs4(U"\uFF5A");
    EXPECT_EQ(Chat::directChatId(astral, fullwidth), QStringLiteral("dm_") + astral + "_" + fullwidth);
    // The saved chat is a direct chat with oneself; without a user id a fixed name takes its
    // place.
    EXPECT_EQ(Chat::savedChatId(QStringLiteral("u1")), QStringLiteral("dm_u1_u1"));
    EXPECT_EQ(Chat::savedChatId({}), QStringLiteral("saved_local"));
}

TEST(Chat, TimeLabelIsLocalHourAndMinute)
{
    // POSIX zone strings count westward, so -3 means three hours ahead of UTC. The object needs a
    // name: a temporary would restore the old zone at once.
    const LocalTz tz("<+03>-3");
    Chat chat;
    chat.time = QStringLiteral("вчера");
    EXPECT_EQ(chat.timeLabel(), QStringLiteral("вчера"));
    // Subtracting the remainder of 80000 gives midnight UTC, 1699920000, to which the hours and
    // minutes are added.
    chat.timeUnix = 1700000000 - (1700000000 % 86400) + 19 * 3600 + 15 * 60; // 19:15 UTC = 22:15 at +03
    EXPECT_EQ(chat.timeLabel(), QStringLiteral("22:15"));
    chat.timeUnix = 1700000000 - (1700000000 % 86400) + 21 * 3600 + 5 * 60; // next day 00:05 local
    EXPECT_EQ(chat.timeLabel(), QStringLiteral("00:05"));
    chat.timeUnix = std::numeric_limits<qint64>::max(); // beyond the calendar: the server's text
    EXPECT_EQ(chat.timeLabel(), QStringLiteral("вчера"));
}

TEST(Chat, CopyWithKeepsWhatIsNotGiven)
{
    Chat chat = fullChat();
    // The draft is not part of the JSON, so a copy made by writing and reading back would lose it.
    chat.draft = QStringLiteral("kept");
    const Chat same = chat.copyWith({});
    EXPECT_EQ(same, chat);
    // callsDisabled starts as true, so an explicit false has to be told apart from a field that
    // was not given.
    const Chat renamed = chat.copyWith({.name = QStringLiteral("new"), .callsDisabled = false});
    EXPECT_EQ(renamed.name, QStringLiteral("new"));
    EXPECT_FALSE(renamed.callsDisabled);
    EXPECT_EQ(renamed.description, chat.description);
    EXPECT_EQ(renamed.draft, QStringLiteral("kept"));
}
