// The narrow chat screen's rules as tables: the header's texts and buttons, the unread count on its capsule, the peek's
// menu, the header's shrink, the swipe to reply and the room the list keeps free.
#include "features/mobilechat/MobileChatRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mobilechat::HeaderTone;

// The name is built from the id, so chatOf("dm") is called "Name dm" and a table can work out the
// expected title from the id. Both arguments are read as Latin-1, so keep them plain ASCII. Fields
// not set here keep the defaults of model::Chat.
model::Chat chatOf(const char *id, const char *kind = "", bool group = false)
{
    model::Chat c;
    c.id = QString::fromLatin1(id);
    c.name = QStringLiteral("Name ") + c.id;
    c.kind = QString::fromLatin1(kind);
    c.group = group;
    return c;
}

TEST(MobileChatRules, HeaderTexts)
{
    struct Case
    {
        const char *what;
        // Filled by position in the table: the chat, saved messages, thread mode, the number of
        // comments, the status line, and whether that line is a typing notice. The four middle
        // values convert easily into one another, so a swapped pair would still compile.
        mobilechat::HeaderFacts facts;
        QString title, subtitle;
        HeaderTone tone;
        bool canCall;
        QString emoji;
    };
    model::Chat direct = chatOf("dm");
    direct.peerId = QStringLiteral("u2");
    direct.emojiStatus = QStringLiteral("e1");
    model::Chat online = direct;
    online.online = true;
    // Online and an emoji status are set on purpose: the "online group" row expects the plain Sub
    // tone and no emoji, which shows that both belong to direct chats.
    model::Chat group = chatOf("g", "", true);
    group.online = true;
    group.emojiStatus = QStringLiteral("e1");
    // The group flag stays false here, so the channel row is decided by the kind alone. The "kind
    // group" row does the same for a group.
    model::Chat channel = chatOf("c", "channel");
    model::Chat noCalls = direct;
    noCalls.callsDisabled = true;
    const QString n = QStringLiteral("Name ");
    // Thread mode replaces the chat's own title, emoji and call button. Its counts walk through
    // the Russian plural forms: 1 takes the singular, 3 and 22 the form for few, and 11 the form
    // for many although it ends in 1. Zero has a sentence of its own instead of a number.
    const Case cases[] = {
        {"offline peer", {direct, false, false, 0, QStringLiteral("был недавно"), false}, n + "dm",
            QStringLiteral("был недавно"), HeaderTone::Sub, true, QStringLiteral("e1")},
        {"online peer", {online, false, false, 0, QStringLiteral("в сети"), false}, n + "dm", QStringLiteral("в сети"),
            HeaderTone::Online, true, QStringLiteral("e1")},
        {"typing", {direct, false, false, 0, QStringLiteral("печатает…"), true}, n + "dm", QStringLiteral("печатает…"),
            HeaderTone::Accent, true, QStringLiteral("e1")},
        {"online group", {group, false, false, 0, QStringLiteral("3 участника"), false}, n + "g",
            QStringLiteral("3 участника"), HeaderTone::Sub, true, QString()},
        {"channel", {channel, false, false, 0, QStringLiteral("9 подписчиков"), false}, n + "c",
            QStringLiteral("9 подписчиков"), HeaderTone::Sub, false, QString()},
        {"kind group", {chatOf("k", "group"), false, false, 0, {}, false}, n + "k", {}, HeaderTone::Sub, true,
            QString()},
        {"saved", {direct, true, false, 0, QStringLiteral("x"), false}, n + "dm", {}, HeaderTone::Sub, false,
            QStringLiteral("e1")},
        {"calls off", {noCalls, false, false, 0, {}, false}, n + "dm", {}, HeaderTone::Sub, false,
            QStringLiteral("e1")},
        {"empty thread", {group, false, true, 0, {}, false}, QStringLiteral("Обсуждение"),
            QStringLiteral("Пока нет комментариев"), HeaderTone::Sub, false, QString()},
        {"thread 1", {group, false, true, 1, {}, false}, QStringLiteral("Обсуждение"), QStringLiteral("1 комментарий"),
            HeaderTone::Sub, false, QString()},
        {"thread 3", {group, false, true, 3, {}, false}, QStringLiteral("Обсуждение"), QStringLiteral("3 комментария"),
            HeaderTone::Sub, false, QString()},
        {"thread 11", {group, false, true, 11, {}, false}, QStringLiteral("Обсуждение"),
            QStringLiteral("11 комментариев"), HeaderTone::Sub, false, QString()},
        {"thread 22", {group, false, true, 22, {}, false}, QStringLiteral("Обсуждение"),
            QStringLiteral("22 комментария"), HeaderTone::Sub, false, QString()},
    };
    for (const Case &c : cases) {
        const mobilechat::HeaderTexts t = mobilechat::headerTexts(c.facts);
        EXPECT_EQ(t.title, c.title) << c.what;
        EXPECT_EQ(t.subtitle, c.subtitle) << c.what;
        EXPECT_EQ(t.tone, c.tone) << c.what;
        EXPECT_EQ(t.canCall, c.canCall) << c.what;
        EXPECT_EQ(t.emojiStatus, c.emoji) << c.what;
    }
}

TEST(MobileChatRules, UnreadOfOtherChats)
{
    // The chat comes in by value, so each call changes and returns its own copy.
    const auto unread = [](model::Chat c, qint64 n, bool mute = false) {
        c.unread = n;
        c.mute = mute;
        return c;
    };
    const std::vector<model::Chat> chats{unread(chatOf("open"), 5), unread(chatOf("a"), 2),
        unread(chatOf("muted"), 7, true), unread(chatOf("archived"), 11), unread(chatOf("b"), 3)};
    model::GuildSnapshot guild;
    // The id "open" appears here as well as among the plain chats, so the open chat has to be left
    // out of both lists. The expected sum is 25; letting in the voice channel alone would give 65,
    // the muted one 105.
    guild.channels = {unread(chatOf("gch_text", "guild_text"), 20), unread(chatOf("gch_voice", "guild_voice"), 40),
        unread(chatOf("gch_muted", "guild_text"), 80, true), unread(chatOf("open", "guild_text"), 160)};
    // The open chat, a muted or archived chat, a guild voice or muted channel add nothing.
    EXPECT_EQ(
        mobilechat::unreadElsewhere(chats, {QStringLiteral("archived")}, {guild}, QStringLiteral("open")), 2 + 3 + 20);
}

TEST(MobileChatRules, PeekActions)
{
    // Joining the labels lets one string comparison check which rows there are, their order and
    // their number.
    const auto keys = [](const QList<mobilechat::PeekAction> &rows) {
        QStringList out;
        for (const auto &r : rows)
            out << r.label;
        return out.join(u'|');
    };
    model::Chat read = chatOf("dm");
    // The opposite of the chat above in each toggle: pinned and muted turn two labels around, and
    // 4 unread messages take away the row that marks the chat unread.
    model::Chat busy = chatOf("dm");
    busy.unread = 4;
    busy.pin = true;
    busy.mute = true;
    model::Chat group = chatOf("g", "", true);
    model::Chat channel = chatOf("c", "channel");
    model::Chat guild = chatOf("gch_1", "guild_text");
    guild.guildId = QStringLiteral("g1");
    struct Case
    {
        // The first flag says the chat is archived. The second turns leaving into deleting for
        // groups and channels; a direct chat has no such last row, so there the flag changes
        // nothing.
        mobilechat::PeekFacts facts;
        const char *rows;
    };
    const Case cases[] = {
        {{read, false, false}, "Открыть|Закрепить|Заглушить|Отметить непрочитанным|Архивировать"},
        {{busy, true, false}, "Открыть|Открепить|Включить уведомления|Вернуть из архива"},
        {{read, false, true}, "Открыть|Закрепить|Заглушить|Отметить непрочитанным|Архивировать"},
        {{group, false, true}, "Открыть|Закрепить|Заглушить|Отметить непрочитанным|Архивировать|Удалить группу"},
        {{group, false, false}, "Открыть|Закрепить|Заглушить|Отметить непрочитанным|Архивировать|Выйти из группы"},
        {{channel, false, false}, "Открыть|Закрепить|Заглушить|Отметить непрочитанным|Архивировать|Отписаться"},
        {{channel, false, true}, "Открыть|Закрепить|Заглушить|Отметить непрочитанным|Архивировать|Удалить канал"},
        {{guild, false, false}, "Открыть|Закрепить|Заглушить|Отметить непрочитанным|Архивировать|Выйти из сервера"},
        {{guild, false, true}, "Открыть|Закрепить|Заглушить|Отметить непрочитанным|Архивировать|Удалить канал"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keys(mobilechat::peekActions(c.facts)), QString::fromUtf8(c.rows)) << c.rows;
}

TEST(MobileChatRules, HeaderShrinkSwipeAndReserves)
{
    // Between 16 and 96 pixels the shrink grows evenly: at 56 it is (56 - 16) / 80 = 0.5. With
    // reduced motion there is no in-between, and the header jumps from 0 to 1 at 56.
    const std::tuple<double, bool, double> shrinks[] = {
        {0, false, 0}, {16, false, 0}, {56, false, 0.5}, {96, false, 1}, {400, false, 1}, {55, true, 0}, {56, true, 1}};
    for (const auto &[distance, reduce, shrink] : shrinks)
        EXPECT_DOUBLE_EQ(mobilechat::headerShrink(distance, reduce), shrink) << distance << reduce;

    using R = mobilechat::SwipeRule;
    EXPECT_EQ(R::offset(0, 30), 0); // never right of its place
    EXPECT_EQ(R::offset(-60, -40), -72); // nor more than 72 left
    // The reply arms at exactly 52 pixels to the left; 51 is still too short.
    EXPECT_FALSE(R::armed(R::offset(0, -51)));
    EXPECT_TRUE(R::armed(R::offset(0, -52)));

    EXPECT_EQ(mobilechat::chatTopReserve(0, false, false, false), 56);
    // The three open bars add up instead of replacing one another: 24 + 56 + 52 + 54 + 50 = 236.
    EXPECT_EQ(mobilechat::chatTopReserve(24, true, true, true), 24 + 56 + 52 + 54 + 50);
    // An unmeasured composer counts as 70, plus the padding of 8. A measured height of 64 is used
    // as it is, without the padding, and where there is no composer the height is ignored: 8 + 8 =
    // 16.
    EXPECT_EQ(mobilechat::chatBottomReserve(true, 0, 8), 78); // not measured yet
    EXPECT_EQ(mobilechat::chatBottomReserve(true, 64, 8), 64);
    EXPECT_EQ(mobilechat::chatBottomReserve(false, 64, 8), 16);

    // The keyboard: 300 high over the view, the window shortened by 0, by 135 (= 0.45 of it) or by 200.
    struct Case
    {
        double keyboard, shrink, padding, own;
        bool resized;
        double safe, composer;
    };
    // The window counts as resized only when it lost more than 0.45 of the keyboard's height: 135
    // of 300 still lifts the composer by 300, 200 leaves it at 0. Without a keyboard a shorter
    // window means nothing. A keyboard or a non-zero last input cuts the safe room from 24 to 8.
    for (const Case &c : std::vector<Case>{{0, 0, 0, 0, false, 0, 0}, {0, 0, 24, 0, false, 24, 0},
             {300, 0, 24, 0, false, 8, 300}, {300, 135, 24, 0, false, 8, 300}, {300, 200, 24, 0, true, 8, 0},
             {0, 200, 24, 0, false, 24, 0}, {0, 0, 24, 40, false, 8, 0}}) {
        SCOPED_TRACE(testing::Message() << c.keyboard << " " << c.shrink << " " << c.padding << " " << c.own);
        const mobilechat::KeyboardInsets k = mobilechat::keyboardInsets(c.keyboard, c.shrink, c.padding, c.own);
        EXPECT_EQ(k.resized, c.resized);
        EXPECT_EQ(k.safeBottom, c.safe);
        EXPECT_EQ(k.composerBottom, c.composer);
    }
}

} // namespace
