// Decisions of the sidebar column, the list body, the chat rows and the search results.
#include "features/sidebar/SidebarRules.h"
#include "features/sidebar/SavedMessages.h"
#include "features/sidebar/SearchDebounce.h"

#include <gtest/gtest.h>

using namespace sidebar;

namespace {

// Tables of inputs and expected answers for the sidebar's decision functions, which need neither a
// window nor the application state. They cover the compact width, filtering, list mode, item
// counts, pin drops, preview lines, search tabs and the id of the saved chat. The search debounce
// is tested on a manual clock, with a callback that records each applied text, so both the moment
// and the number of calls can be checked.
model::Chat chatOf(const char *id, bool group, bool pin = false)
{
    model::Chat c;
    c.id = QString::fromLatin1(id);
    c.group = group;
    c.pin = pin;
    return c;
}

QStringList idsOf(const std::vector<model::Chat> &chats)
{
    QStringList ids;
    for (const auto &c : chats)
        ids << c.id;
    return ids;
}

} // namespace

TEST(SidebarRules, CompactBelow150)
{
    struct Case
    {
        double width;
        bool compact;
    };
    // The limit is strict and the width is not rounded: 149.5 is still compact, 150 is not.
    for (const Case c : {Case{84, true}, Case{149, true}, Case{149.5, true}, Case{150, false}, Case{520, false}})
        EXPECT_EQ(rules::isCompact(c.width), c.compact) << c.width;
}

TEST(SidebarRules, FilterKeepsOrderAndPins)
{
    // Pins and kinds are mixed, so a filter that regrouped the chats or lost a pinned one would
    // show.
    const std::vector<model::Chat> chats{chatOf("p1", false, true), chatOf("g1", true, true), chatOf("d1", false),
        chatOf("g2", true), chatOf("d2", false)};
    EXPECT_EQ(idsOf(rules::applyFilter(chats, ChatFilter::All)), QStringList({"p1", "g1", "d1", "g2", "d2"}));
    EXPECT_EQ(idsOf(rules::applyFilter(chats, ChatFilter::Dm)), QStringList({"p1", "d1", "d2"}));
    EXPECT_EQ(idsOf(rules::applyFilter(chats, ChatFilter::Group)), QStringList({"g1", "g2"}));
}

TEST(SidebarRules, ComposeMenuStaysInsideTheWindow)
{
    struct Case
    {
        double left, width, expected;
    };
    // The left edge is the button's right edge less 220: 300 + 32 - 220 = 112. It is held at 8 or
    // more, so 10 + 32 - 220 = -178 becomes 8, and 196 is the last position that gives 8. At the
    // far end 4812 is cut to 2000.
    for (const Case c : {Case{300, 32, 112}, Case{10, 32, 8}, Case{196, 32, 8}, Case{197, 32, 9}, Case{5000, 32, 2000}})
        EXPECT_DOUBLE_EQ(rules::composeMenuLeft(c.left, c.width), c.expected) << c.left;
}

TEST(SidebarRules, ListModePrecedence)
{
    struct Case
    {
        const char *query;
        bool focused, archive;
        ListMode mode;
    };
    // A query with visible characters wins over focus, focus wins over the archive, and the plain
    // list is what remains. A query of spaces counts as none, so with focus it gives the
    // pre-search surface.
    for (const Case c : {
             Case{"an", true, true, ListMode::Results},
             Case{" an ", false, false, ListMode::Results},
             Case{"  ", true, true, ListMode::PreSearch},
             Case{"", false, true, ListMode::Archive},
             Case{"  ", false, false, ListMode::Chats},
             Case{"", false, false, ListMode::Chats},
         })
        EXPECT_EQ(rules::listMode(QString::fromLatin1(c.query), c.focused, c.archive), c.mode) << c.query;
}

TEST(SidebarRules, ItemCountsArchiveEntryAndSkeleton)
{
    // All pinned chats share one item: 1 pin and 3 others make 4 items, while 3 pins alone make 1.
    // The archive entry adds one more, even when there are no chats.
    EXPECT_EQ(rules::chatListItemCount(false, 1, 3), 4);
    EXPECT_EQ(rules::chatListItemCount(true, 1, 3), 5);
    EXPECT_EQ(rules::chatListItemCount(true, 0, 0), 1);
    EXPECT_EQ(rules::chatListItemCount(false, 3, 0), 1);
    // Either of the two counts is enough to show the entry, as long as the query is truly empty.
    EXPECT_TRUE(rules::showArchiveEntry(0, 1, QString()));
    EXPECT_TRUE(rules::showArchiveEntry(2, 0, QString()));
    EXPECT_FALSE(rules::showArchiveEntry(0, 0, QString()));
    EXPECT_FALSE(rules::showArchiveEntry(2, 1, QStringLiteral("  "))); // two spaces hide it
    // The skeleton needs both a list that has not loaded and no chats to show; chats already at
    // hand are shown at once.
    EXPECT_TRUE(rules::showSkeleton(false, 0));
    EXPECT_FALSE(rules::showSkeleton(true, 0));
    EXPECT_FALSE(rules::showSkeleton(false, 2));
}

TEST(SidebarRules, PinDropIndex)
{
    struct Case
    {
        int from, to, count;
        std::optional<int> expected;
    };
    // The target is the place after the row has been taken out, so 2 is the last one in a block of
    // three. Targets are clamped into the block, but a start outside it or an empty block gives no
    // move.
    for (const Case c : {
             Case{0, 2, 3, 2}, // first of three dropped at the end
             Case{0, 3, 3, 2}, // past the end is clamped
             Case{2, 0, 3, 0},
             Case{1, 1, 3, std::nullopt}, // dropped in place
             Case{0, -1, 3, 0},
             Case{3, 0, 3, std::nullopt}, // not in the block
             Case{0, 1, 0, std::nullopt},
         })
        EXPECT_EQ(rules::pinDropIndex(c.from, c.to, c.count), c.expected) << c.from << "->" << c.to;
}

TEST(SidebarRules, PreviewPrecedence)
{
    // Typing wins over a draft and a draft over the last message. The saved chat skips typing
    // only, so its draft still counts.
    const QString typing = QStringLiteral("Anna печатает…");
    const QString draft = QStringLiteral("line one\nline two");
    const QString preview = QStringLiteral("**last** message\n```\nmake\n```");
    const QString shown = QStringLiteral("last message make"); // the mark-up as plain text on one line
    struct Case
    {
        bool saved;
        QString typing;
        QString draft;
        PreviewLine expected;
    };
    const Case cases[] = {
        {false, typing, draft, {PreviewSource::Typing, typing}},
        {false, {}, draft, {PreviewSource::Draft, QStringLiteral("line one line two")}},
        {false, {}, QStringLiteral("  typed now \n"), {PreviewSource::Draft, QStringLiteral("typed now")}},
        {false, {}, QStringLiteral("   "), {PreviewSource::Preview, shown}}, // a draft of spaces is none
        {false, {}, {}, {PreviewSource::Preview, shown}},
        {true, typing, {}, {PreviewSource::Preview, shown}}, // saved never shows typing
        {true, typing, draft, {PreviewSource::Draft, QStringLiteral("line one line two")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rules::previewLine(c.saved, c.typing, c.draft, preview), c.expected) << c.expected.text.toStdString();
    // A carriage return with its line feed makes one space, not two; a lone carriage return and
    // the Unicode line separator make one each.
    EXPECT_EQ(rules::oneLine(QStringLiteral("a\r\nb\rc\u2028d")), QStringLiteral("a b c d"));
}

TEST(SidebarRules, RowWidthThresholdsAndSavedChat)
{
    struct Case
    {
        double w;
        bool pin, time;
    };
    // Both limits are strict: the pin needs more than 72 and the time more than 96, so a shrinking
    // row loses the time first.
    for (const Case c : {Case{72, false, false}, Case{73, true, false}, Case{96, true, false}, Case{97, true, true}}) {
        EXPECT_EQ(rules::showPinIcon(c.w), c.pin) << c.w;
        EXPECT_EQ(rules::showTime(c.w), c.time) << c.w;
    }
    // The second argument is needed for the mark, and the first one hides it whatever the second
    // says.
    EXPECT_TRUE(rules::showPresence(false, true));
    EXPECT_FALSE(rules::showPresence(true, true));
    EXPECT_FALSE(rules::showPresence(false, false));
    // With the first argument true a single mark is raised to two, but zero stays zero, so it
    // never makes a mark out of nothing.
    EXPECT_EQ(rules::deliveryMarks(true, 1), 2);
    EXPECT_EQ(rules::deliveryMarks(true, 2), 2);
    EXPECT_EQ(rules::deliveryMarks(true, 0), 0);
    EXPECT_EQ(rules::deliveryMarks(false, 1), 1);
    EXPECT_EQ(rules::deliveryMarks(false, 2), 2);
}

TEST(SidebarRules, EmojiStatusGlyph)
{
    // Statuses that name a picture are not drawn as text.
    const std::pair<const char *, const char *> cases[] = {{"🔥", "🔥"}, {" ⭐ ", "⭐"}, {"", ""}, {"/media/s.webp", ""},
        {"https://x.test/a.png", ""}, {"HTTP://x.test/a.png", ""}, {"custom:42", ""}};
    for (const auto &[status, glyph] : cases)
        EXPECT_EQ(rules::emojiStatusGlyph(QString::fromUtf8(status)), QString::fromUtf8(glyph)) << status;
}

TEST(SidebarRules, SearchTabsAndFallBack)
{
    // The counts are for chats, people, groups and messages, in the order of the tabs. A count of
    // zero drops its tab, while "all" stays even with no hits.
    EXPECT_EQ(rules::searchTabs(2, 0, 0, 0), QStringList({"all", "chats"}));
    EXPECT_EQ(rules::searchTabs(0, 1, 0, 3), QStringList({"all", "people", "messages"}));
    EXPECT_EQ(rules::searchTabs(1, 1, 1, 1), QStringList({"all", "chats", "people", "groups", "messages"}));
    EXPECT_EQ(rules::searchTabs(0, 0, 0, 0), QStringList({"all"}));
    const QStringList onlyChats = rules::searchTabs(1, 0, 0, 0);
    // A chosen tab can vanish when the hits change; the choice then falls back to "all" instead of
    // pointing at nothing.
    EXPECT_EQ(rules::effectiveCategory(QStringLiteral("people"), onlyChats), QStringLiteral("all"));
    EXPECT_EQ(rules::effectiveCategory(QStringLiteral("chats"), onlyChats), QStringLiteral("chats"));
}

class SearchDebounceTest : public ::testing::Test
{
protected:
    util::ManualClock clock;
    QObject context;
    QStringList applied;
    // Members are built in the order they are declared, so this one has to stay below the clock
    // and the context it is given.
    SearchDebounce debounce{clock, &context, [this](const QString &t) { applied << t; }};
};

TEST_F(SearchDebounceTest, TwoQuickKeysGiveOneSearchAfterThePause)
{
    debounce.edit(QStringLiteral("a"));
    // The second key moves the due time from 300 to 500 ms, so 499 finds nothing applied and 500
    // finds "an" alone.
    clock.advance(200);
    debounce.edit(QStringLiteral("an"));
    clock.advance(299);
    EXPECT_TRUE(applied.isEmpty());
    clock.advance(1);
    EXPECT_EQ(applied, QStringList({"an"}));
    clock.advance(1000);
    EXPECT_EQ(applied.size(), 1);
}

TEST_F(SearchDebounceTest, BlankAppliesAtOnceAndCancelsThePending)
{
    debounce.edit(QStringLiteral("a"));
    // The empty text is applied inside the call, without moving the clock, and "a" is dropped.
    debounce.edit(QString());
    EXPECT_EQ(applied, QStringList({""}));
    debounce.edit(QStringLiteral("  "));
    EXPECT_EQ(applied, QStringList({"", "  "})); // as typed, not trimmed
    // Well past the pause, still two calls: neither the dropped "a" nor the blanks arrive again.
    clock.advance(1000);
    EXPECT_EQ(applied.size(), 2);
}

TEST_F(SearchDebounceTest, ClearCancelsThePendingSearch)
{
    debounce.edit(QStringLiteral("an"));
    clock.advance(100);
    debounce.clear();
    // Clearing is itself applied at once, as an empty text, so the list does not wait for the
    // pause to return.
    EXPECT_EQ(applied, QStringList({""}));
    EXPECT_FALSE(debounce.pending());
    clock.advance(1000);
    EXPECT_EQ(applied, QStringList({""}));
}

TEST(SearchDebounceLifetime, NothingArrivesAfterTheSidebarIsGone)
{
    util::ManualClock clock;
    QStringList applied;
    {
        // The context and the debounce end with this block while the clock and the list live on. A
        // callback left on the clock would therefore run in the advance below and show up in the
        // list.
        QObject context;
        SearchDebounce debounce(clock, &context, [&](const QString &t) { applied << t; });
        debounce.edit(QStringLiteral("an"));
    }
    clock.advance(1000);
    EXPECT_TRUE(applied.isEmpty());
}

TEST(SidebarRules, SavedChatIdIsTheDirectChatWithOneself)
{
    struct Case
    {
        const char *userId;
        const char *chatId;
    };
    // The user id is put in twice exactly as given: spaces are not trimmed, underscores are not
    // escaped, and an empty id still yields "dm__".
    for (const Case c :
        {Case{"u1", "dm_u1_u1"}, Case{"", "dm__"}, Case{" u 2 ", "dm_ u 2 _ u 2 "}, Case{"a_b", "dm_a_b_a_b"}})
        EXPECT_EQ(savedChatIdFor(QString::fromUtf8(c.userId)), QString::fromUtf8(c.chatId)) << c.userId;
}
