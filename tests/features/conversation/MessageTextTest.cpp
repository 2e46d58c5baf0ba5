// The text renderer: which pieces of a message text become links, invite links, mentions, hashtags, code and
// spoilers, and how they are laid out and hit.
#include "features/conversation/MessageText.h"
#include "features/conversation/MessageTextItem.h"
#include "util/InviteLinks.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QTextCharFormat>

using namespace conversation;
using K = TextRun::Kind;

namespace {

// A run cut down to the fields these tests compare. Styles are left out, so a test that cares
// about bold must read the TextRun itself. The defaulted equality makes a wrong target fail even
// when the shown text is right.
struct Piece
{
    QString text;
    K kind;
    QString target;
    bool operator==(const Piece &) const = default;
};

// Sits in the same namespace as Piece so that GoogleTest finds it by argument-dependent lookup.
// Without it a failed comparison would print raw bytes instead of the text, the kind's number and
// the target.
std::ostream &operator<<(std::ostream &os, const Piece &p)
{
    return os << "{" << p.text.toStdString() << "," << int(p.kind) << "," << p.target.toStdString() << "}";
}

// The recognised (non-plain) pieces of a text.
std::vector<Piece> special(const QString &text, TextOptions options = {})
{
    std::vector<Piece> out;
    // The order of the runs is kept, so the expected lists are written in reading order.
    for (const TextRun &r : buildRuns(text, options))
        if (r.kind != K::Plain)
            out.push_back({r.text, r.kind, r.target});
    return out;
}

// Puts the runs back together, plain ones included. This is the text as shown, which differs from
// the input where a link is shortened or markup is removed.
QString joined(const QString &text, TextOptions options = {})
{
    QString out;
    for (const TextRun &r : buildRuns(text, options))
        out += r.text;
    return out;
}

} // namespace

// Each case lists the complete set of expected pieces, so an extra match fails as well as a
// missing one.
TEST(MessageTextTest, MentionAndHashtagBoundaries)
{
    // Longer than a mention may be: of the 40 letters the first 32 become the mention and the
    // other 8 stay plain, so they don't appear in the expected list.
    const QString handle40 = QString(40, u'a');
    struct Case
    {
        QString text;
        std::vector<Piece> want;
    };
    // A Cyrillic letter before the sign lets the mention through, while an ASCII letter, a digit
    // or an underscore blocks it. A mention's target drops its sign and a hashtag's target keeps
    // it. A tag is cut to 64 characters after the sign. Signs inside backticks stay part of the
    // code piece.
    const Case cases[] = {
        {QStringLiteral("привет @anna!"), {{QStringLiteral("@anna"), K::Mention, QStringLiteral("anna")}}},
        {QStringLiteral("mail me: anna@mail.ru"), {}}, // an ASCII letter before the sign
        {QStringLiteral("x_@anna 9@anna"), {}}, // underscore and digit are word characters
        {QStringLiteral("@@anna"), {}},
        {QStringLiteral("приветик@анна"), {{QStringLiteral("@анна"), K::Mention, QStringLiteral("анна")}}},
        {QStringLiteral("@") + handle40, {{QStringLiteral("@") + QString(32, u'a'), K::Mention, QString(32, u'a')}}},
        {QStringLiteral("#тег и #tag_2, но не a#b и ##x"),
            {{QStringLiteral("#тег"), K::Hashtag, QStringLiteral("#тег")},
                {QStringLiteral("#tag_2"), K::Hashtag, QStringLiteral("#tag_2")}}},
        {QStringLiteral("#") + QString(70, u'b'),
            {{QStringLiteral("#") + QString(64, u'b'), K::Hashtag, QStringLiteral("#") + QString(64, u'b')}}},
        {QStringLiteral("@everyone"), {{QStringLiteral("@everyone"), K::Mention, QStringLiteral("everyone")}}},
        {QStringLiteral("`@anna #tag` @vera"),
            {{QStringLiteral("@anna #tag"), K::Code, QString()},
                {QStringLiteral("@vera"), K::Mention, QStringLiteral("vera")}}},
        {QStringLiteral("see https://example.com/x"), {}}, // a plain address stays plain
    };
    for (const Case &c : cases)
        EXPECT_EQ(special(c.text), c.want) << c.text.toStdString();
}

TEST(MessageTextTest, MentionsOffInOneToOneChatsHashtagsOffWhenAsked)
{
    // The first flag switches mentions and the second hashtags. Each check leaves the other flag
    // on, so the empty result comes from the one switched off.
    EXPECT_TRUE(special(QStringLiteral("@anna"), {false, true}).empty());
    EXPECT_TRUE(special(QStringLiteral("#tag"), {true, false}).empty());
}

TEST(MessageTextTest, InviteLinksFirstAndInShortForm)
{
    // Asked from the helper rather than spelled out, so the test holds for whatever host it
    // returns.
    const QString host = util::talvikLinkHost();
    const QString typed = QStringLiteral("join https://") + host + QStringLiteral("/club_42 now");
    const auto pieces = special(typed);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], (Piece{host + QStringLiteral("/club_42"), K::Invite, QStringLiteral("club_42")}));
    // Only the scheme disappears; the words and spaces around the link stay where they were.
    EXPECT_EQ(joined(typed), QStringLiteral("join ") + host + QStringLiteral("/club_42 now"));

    const auto app = special(QStringLiteral("talvik://join/abc_1"));
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app[0].kind, K::Invite);
    EXPECT_EQ(app[0].target, QStringLiteral("abc_1"));

    // A hashtag inside an invite link overlaps it and is dropped; the link wins.
    const QString tagged = QStringLiteral("https://") + host + QStringLiteral("/abc#def");
    // findRanges reports positions in the raw text, before the link is shortened, so start and end
    // can be compared directly.
    const auto overlap = findRanges(tagged, {});
    ASSERT_FALSE(overlap.isEmpty());
    EXPECT_EQ(overlap[0].kind, K::Invite);
    // A hashtag may follow the link but may not start before its end, which would put "#def"
    // inside it.
    for (const TextRange &r : overlap)
        EXPECT_TRUE(r.kind != K::Hashtag || r.start >= overlap[0].end);
}

// Many links, mentions and hashtags: each one found once, in order, and none that overlaps a link.
TEST(MessageTextTest, ManyPiecesAreEachFoundOnceInOrder)
{
    // Each unit holds one link, one mention and one real tag. The "#def" is bait: it looks like a
    // hashtag but lies within the link.
    const QString unit = QStringLiteral("https://") + util::talvikLinkHost() + QStringLiteral("/abc#def @m_1 #h_1 ");
    QString text;
    for (int i = 0; i < 500; ++i)
        text += unit;
    const auto ranges = findRanges(text, {});
    int invites = 0, mentions = 0, tags = 0;
    // Starting at -1 lets a first range at position 0 pass the strict comparison below, and an end
    // of 0 lets it begin there.
    int lastStart = -1, lastEnd = 0;
    for (const TextRange &r : ranges) {
        EXPECT_GT(r.start, lastStart);
        EXPECT_GE(r.start, lastEnd) << "no two pieces overlap";
        lastStart = r.start;
        lastEnd = r.end;
        invites += r.kind == K::Invite;
        mentions += r.kind == K::Mention;
        // Counts the real tag alone. A "#def" that slipped through would show in the total
        // instead: 500 units of three pieces must give exactly 1500.
        tags += r.kind == K::Hashtag && r.target == QStringLiteral("#h_1");
    }
    EXPECT_EQ(invites, 500);
    EXPECT_EQ(mentions, 500);
    EXPECT_EQ(tags, 500);
    EXPECT_EQ(ranges.size(), 1500);
}

TEST(MessageTextTest, AStraySurrogateHidesNoLinks)
{
    // Half of a surrogate pair (from a cut text or a hostile peer) in front of the links.
    const QString text = QString(QChar(0xD83D)) + QStringLiteral(" @anna #tag talvik://join/abc_1 ") + QChar(0xDE00);
    const auto pieces = special(text);
    // Stops the test here when the count is off, because the lines below index into the list.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], (Piece{QStringLiteral("@anna"), K::Mention, QStringLiteral("anna")}));
    EXPECT_EQ(pieces[1], (Piece{QStringLiteral("#tag"), K::Hashtag, QStringLiteral("#tag")}));
    EXPECT_EQ(pieces[2].kind, K::Invite);
    // The text itself is shown as it came.
    QString shown;
    for (const TextRun &run : buildRuns(text, {}))
        shown += run.text;
    // Each half is a single UTF-16 unit, so the first and last characters of the joined runs are
    // the two halves themselves.
    EXPECT_EQ(shown.front(), QChar(0xD83D));
    EXPECT_EQ(shown.back(), QChar(0xDE00));
}

TEST(MessageTextTest, MarkupSegmentsKeepTheirStyles)
{
    const auto runs = buildRuns(QStringLiteral("**жирный @anna** ||тайна|| [сайт](example.com)"), {});
    std::vector<Piece> kinds;
    bool mentionBold = false;
    for (const TextRun &r : runs) {
        // Styles aren't part of Piece, so the bold flag is taken from the run here. It shows that
        // a mention found inside a bold segment becomes a run of its own and still carries the
        // segment's style.
        if (r.kind == K::Mention)
            mentionBold = r.styles.testFlag(util::MdStyle::Bold);
        if (r.kind != K::Plain)
            kinds.push_back({r.text, r.kind, r.target});
    }
    EXPECT_TRUE(mentionBold);
    EXPECT_EQ(kinds,
        (std::vector<Piece>{{QStringLiteral("@anna"), K::Mention, QStringLiteral("anna")},
            {QStringLiteral("тайна"), K::Spoiler, QString()},
            {QStringLiteral("сайт"), K::Link, QStringLiteral("https://example.com")}}));
}

TEST(MessageTextTest, TextWithoutAnythingSpecialIsOneRun)
{
    const auto runs = buildRuns(QStringLiteral("просто текст"), {});
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].kind, K::Plain);
}

// Drives one text item directly, without QML. It has no window either, so a test that needs frames
// has to put it into one itself.
class MessageTextItemTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the item's text, size and colours carry
    // over between set() calls but not between tests.
    MessageTextItem item;
    void set(const QString &text, double maxWidth = 400)
    {
        item.setMaxWidth(maxWidth);
        item.setFontSize(14);
        item.setLineHeight(1.28);
        item.setText(text);
        // Nothing binds the item's size here, so it is set by hand from the implicit size.
        // inkChannels() makes its image from width() and height(), and the tap test measures from
        // width().
        item.setSize(QSizeF(item.implicitWidth(), item.implicitHeight()));
    }
    // Gives the first run of the kind, or -1 when there is none. With two mentions in a text, the
    // later one has to be looked up another way.
    int runOf(K kind) const
    {
        for (qsizetype i = 0; i < item.runs().size(); ++i)
            if (item.runs()[i].kind == kind)
                return int(i);
        return -1;
    }
};

TEST_F(MessageTextItemTest, MentionInsideBoldKeepsWeight700AndHashtagGets600)
{
    set(QStringLiteral("**hi @anna** #tag"));
    const int mention = runOf(K::Mention);
    ASSERT_GE(mention, 0);
    // Positions count in plainText(), which has lost the asterisks. The mention keeps the bold
    // weight of 700 around it instead of dropping to the 600 that the hashtag outside gets.
    EXPECT_EQ(item.formatAt(item.plainText().indexOf(u'@')).fontWeight(), 700);
    EXPECT_EQ(item.formatAt(item.plainText().indexOf(u'#')).fontWeight(), 600);
    EXPECT_EQ(item.formatAt(0).fontWeight(), 700);
}

TEST_F(MessageTextItemTest, TextIsDrawnAsWrittenExceptWhereTheShaperIsNeeded)
{
    // A thumbs-up followed by a skin tone: two code points that need the shaper to merge into one
    // glyph.
    const QString emoji = QStringLiteral("\U0001F44D\U0001F3FD");
    set(QStringLiteral("**0x1F** 1920x1080 ") + emoji);
    const QString plain = item.plainText();
    // Both positions are an "x" between digits, in "0x1F" and in "1920x1080", where a font's
    // contextual substitutions could change the letter.
    for (const qsizetype at : {qsizetype(1), plain.indexOf(QStringLiteral("x1080"))})
        EXPECT_TRUE(item.formatAt(int(at)).fontStyleStrategy() & QFont::PreferNoShaping) << at;
    EXPECT_EQ(item.formatAt(0).fontWeight(), 700); // the style of the run stays
    EXPECT_FALSE(item.formatAt(int(plain.indexOf(emoji))).fontStyleStrategy() & QFont::PreferNoShaping);
}

TEST_F(MessageTextItemTest, TapsHitTheirPieceAndActivateIt)
{
    set(QStringLiteral("hello @anna and #tag and @everyone"));
    // Records each signal in order, so the final comparison also shows that the refused taps
    // emitted nothing.
    QList<std::pair<int, QString>> got;
    QObject::connect(&item, &MessageTextItem::activated, [&](int kind, const QString &target) {
        got.append({kind, target});
    });
    const QRectF mention = item.runRect(runOf(K::Mention));
    // An empty rectangle has no meaningful centre to tap, so the test stops here.
    ASSERT_FALSE(mention.isEmpty());
    EXPECT_TRUE(item.tapAt(mention.center()));
    EXPECT_FALSE(item.tapAt(QPointF(2, mention.center().y()))) << "plain text does nothing";
    EXPECT_FALSE(item.tapAt(QPointF(item.width() + 50, 2))) << "outside the text";
    // runOf() would return "@anna", the first mention, so this one is found by its target.
    int everyone = -1;
    for (qsizetype i = 0; i < item.runs().size(); ++i)
        if (item.runs()[i].target == QStringLiteral("everyone"))
            everyone = int(i);
    EXPECT_FALSE(item.tapAt(item.runRect(everyone).center())) << "@everyone highlights but does nothing";
    EXPECT_TRUE(item.tapAt(item.runRect(runOf(K::Hashtag)).center()));
    EXPECT_EQ(got,
        (QList<std::pair<int, QString>>{
            {int(K::Mention), QStringLiteral("anna")}, {int(K::Hashtag), QStringLiteral("#tag")}}));
}

TEST_F(MessageTextItemTest, SpoilerRevealsOnceAndNeverEmits)
{
    set(QStringLiteral("a ||secret|| b"));
    int emitted = 0;
    QObject::connect(&item, &MessageTextItem::activated, [&] { ++emitted; });
    // Taken before the reveal and used for both taps, so the second lands on the same spot.
    const QRectF box = item.runRect(runOf(K::Spoiler));
    EXPECT_TRUE(item.tapAt(box.center()));
    EXPECT_FALSE(item.tapAt(box.center())) << "a second tap does nothing";
    // The first tap returned true and still emitted nothing: the reveal is handled inside the
    // item.
    EXPECT_EQ(emitted, 0);
}

// A line break the writer typed starts a new line, however short the lines; the text keeps its "\n" for
// copying, and a blank line between two keeps its height.
TEST_F(MessageTextItemTest, TypedLineBreaksStartNewLines)
{
    set(QStringLiteral("one"));
    // The unit for the heights below. Bold words, mentions and blank lines must all take exactly
    // this height per line for the products to match.
    const double oneLine = item.implicitHeight();
    struct Case
    {
        const char *text;
        int lines;
    };
    for (const Case &c :
        {Case{"one\ntwo", 2}, Case{"one\n\nthree", 3}, Case{"**one**\ntwo\n@anna", 3}, Case{"one\r\ntwo", 2}}) {
        set(QString::fromUtf8(c.text).replace(u'\r', u' ').replace(u'\n', u' '));
        // The width of the same text with its breaks turned into spaces, as a yardstick. If a
        // typed break were treated as a space, the real text would be this wide too and fail the
        // limit of three quarters.
        const double joinedWidth = item.implicitWidth();
        set(QString::fromUtf8(c.text));
        // "one\n\nthree" must be three lines high, and "\r\n" counts as one break, so "one\r\ntwo"
        // is two.
        EXPECT_DOUBLE_EQ(item.implicitHeight(), oneLine * c.lines) << c.text;
        EXPECT_LT(item.implicitWidth(), joinedWidth * 0.75) << c.text << ": the lines are side by side";
        EXPECT_TRUE(item.plainText().contains(u'\n')) << c.text;
    }
}

TEST_F(MessageTextItemTest, TrailingMetaStaysOnTheLastLineWhenItFits)
{
    set(QStringLiteral("short"));
    const double oneLine = item.implicitHeight();
    item.setTrailingHeight(14);
    item.setTrailingWidth(60);
    EXPECT_FALSE(item.trailingOnNewLine());
    EXPECT_DOUBLE_EQ(item.implicitHeight(), oneLine);
    // Includes the room of 60 for the meta, which is why the text's own width below is this minus
    // 60.
    const double natural = item.implicitWidth();
    // The room alone moves the meta to a line of its own and back; the text keeps its one line.
    const double textWidth = natural - 60;
    // Text and meta together now need maxWidth() + 1, one more than there is. With a limit of 400
    // and a text of 35, the meta is 366 wide and the sum is 401.
    item.setTrailingWidth(item.maxWidth() - textWidth + 1);
    EXPECT_TRUE(item.trailingOnNewLine());
    EXPECT_DOUBLE_EQ(item.implicitHeight(), oneLine + 14);
    item.setTrailingWidth(60);
    EXPECT_FALSE(item.trailingOnNewLine());
    EXPECT_DOUBLE_EQ(item.implicitHeight(), oneLine);
    // Narrow enough that the meta cannot follow the text: it takes a line of its own.
    item.setMaxWidth(natural - 20);
    // The limit is 20 short of text plus meta but still 40 more than the text alone, so it is the
    // meta that has to move.
    EXPECT_TRUE(item.trailingOnNewLine());
    EXPECT_GT(item.implicitHeight(), oneLine);
}

TEST_F(MessageTextItemTest, SelectionHooks)
{
    set(QStringLiteral("one two three"));
    // Points outside the text are clamped: above and to the left gives 0, below gives the position
    // after the last character.
    EXPECT_EQ(item.positionAt(QPointF(-5, -5)), 0);
    EXPECT_EQ(item.positionAt(QPointF(0, item.implicitHeight() + 10)), item.plainText().size());
    // The exact position depends on the font, so it is only required to lie strictly inside the
    // text.
    const int mid = item.positionAt(QPointF(item.implicitWidth() / 2, 5));
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, item.plainText().size());
}

namespace {

// The colours painted where the text is: each pixel that is mostly ink, by its dominant channel.
QSet<char> inkChannels(MessageTextItem &item)
{
    QImage image(int(item.width()), int(item.height()), QImage::Format_ARGB32_Premultiplied);
    // Pixels the item doesn't touch keep an alpha of 0 and drop out at the threshold below.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();
    QSet<char> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Leaves out the half-covered pixels at the edges of letters.
            if (c.alpha() < 200)
                continue;
            // Anything that is neither clearly red nor clearly blue becomes '?', so an unexpected
            // colour makes the compared set differ instead of going unnoticed.
            out.insert(c.red() > 180 && c.blue() < 80 ? 'r' : c.blue() > 180 && c.red() < 80 ? 'b' : '?');
        }
    return out;
}

} // namespace

// A theme blend sets the colours on every frame: they repaint without laying the text out again, and the runs
// in colours of their own are styled again once for all three.
TEST_F(MessageTextItemTest, ColoursRepaintWithoutLayingOutAgain)
{
    set(QStringLiteral("просто текст без ничего"));
    // Connected after set(), so the layout of the text itself isn't counted.
    int layouts = 0;
    QObject::connect(&item, &MessageTextItem::laidOut, [&] { ++layouts; });
    item.setColor(QColor(Qt::red));
    EXPECT_EQ(inkChannels(item), QSet<char>{'r'});
    item.setColor(QColor(Qt::blue));
    EXPECT_EQ(inkChannels(item), QSet<char>{'b'});
    EXPECT_EQ(layouts, 0);

    // The restyling waits for the next frame, and frames come only with a shown window.
    QQuickWindow window;
    window.resize(500, 200);
    item.setParentItem(window.contentItem());
    window.show();
    set(QStringLiteral("привет @anna и #tag"));
    // The set() above laid the new text out, so the count starts again before the colours change.
    layouts = 0;
    item.setColor(QColor(Qt::red));
    item.setLinkColor(QColor(Qt::blue));
    item.setMentionColor(QColor(Qt::blue));
    EXPECT_EQ(layouts, 0); // styled before the next frame, once
    ASSERT_TRUE(QTest::qWaitFor([&] { return layouts > 0; }));
    // Gives a second layout time to arrive before the count is checked to be exactly one for three
    // colour changes.
    QTest::qWait(50);
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(item.formatAt(int(item.plainText().indexOf(u'@'))).foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(item.formatAt(int(item.plainText().indexOf(u'#'))).foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(inkChannels(item), (QSet<char>{'r', 'b'}));
    // The item is a fixture member and outlives the local window, so it leaves the scene before
    // the window is destroyed.
    item.setParentItem(nullptr);
}
