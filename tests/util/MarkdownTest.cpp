/*
 * Pins down how parseMarkdown splits text into styled and linked segments, which link targets
 * safeLinkUrl accepts, and what the two preview functions show. The parser cases form a table of
 * input and expected text: describe flattens the segments into one string, so a whole parse is
 * compared at once. Markup that does not close or is not allowed must survive as literal text, and
 * most of the odd-looking cases are about that.
 */
#include "util/Markdown.h"

#include <gtest/gtest.h>

using namespace util;

namespace {

// "styles:text" per segment (b bold, c code, i italic, s spoiler, x strike, u underline), "->link" appended.
QString describe(const QList<MdSeg> &segs)
{
    QStringList out;
    for (const MdSeg &s : segs) {
        QString styles;
        // The order of this table fixes the order of the letters: bold and italic together always
        // read "bi", whichever marker was outside.
        const std::pair<MdStyle, char> letters[] = {{MdStyle::Bold, 'b'}, {MdStyle::Code, 'c'}, {MdStyle::Italic, 'i'},
            {MdStyle::Spoiler, 's'}, {MdStyle::Strike, 'x'}, {MdStyle::Underline, 'u'}};
        for (const auto &[style, letter] : letters) {
            if (s.styles.testFlag(style))
                styles += QLatin1Char(letter);
        }
        // The colon is written even without styles, so plain text reads ":text" and a leading
        // space in a segment stays visible.
        QString item = styles + u':' + s.text;
        if (s.link)
            item += QStringLiteral("->") + *s.link;
        out.append(item);
    }
    return out.join(QStringLiteral(" | "));
}

struct MdCase
{
    const char *input;
    const char *expected;
};

class MarkdownTest : public testing::TestWithParam<MdCase>
{ };

TEST_P(MarkdownTest, Parses)
{
    const MdCase c = GetParam();
    EXPECT_EQ(describe(parseMarkdown(QString::fromUtf8(c.input))).toStdString(), std::string(c.expected)) << c.input;
}

// The first matching closer wins: in "***x***" the bold run ends at the first "**" after x, which
// leaves "*x" inside and one "*" behind. A single "*" does not close on a double one, so "*a**b*"
// is italic throughout. A link target ends at the first ")", hence "a.b/c(d" with "e)" left over.
// If a target is refused, as "b.c [d](e.f" is for its space, the text stays literal and a later
// "[" may still start a link.
INSTANTIATE_TEST_SUITE_P(Table, MarkdownTest,
    testing::Values(MdCase{"plain **word** end", ":plain  | b:word | : end"}, MdCase{"a*b", ":a*b"},
        MdCase{"**", ":**"}, MdCase{"****", ":****"}, // empty inner text: literal
        MdCase{"***x***", "b:*x | :*"}, MdCase{"`**x**`", "c:**x**"}, MdCase{"`a\\b`", "c:a\\b"},
        MdCase{"```code *x*```", "c:code *x*"}, MdCase{"``", ":``"}, MdCase{"\\*x*", ":*x*"},
        MdCase{"*a\\*b*", "i:a*b"}, MdCase{"trailing \\", ":trailing \\"}, MdCase{"*a**b*", "i:a**b"},
        MdCase{"**a *b* c**", "b:a  | bi:b | b: c"}, MdCase{"__u__ ~~s~~ ||p||", "u:u | :  | x:s | :  | s:p"},
        MdCase{"**a **b", "b:a  | :b"}, MdCase{"||**x**||", "bs:x"},
        // links
        MdCase{"[**x**](https://a.b)", "b:x->https://a.b"}, MdCase{"**[x](a.b/c)**", "b:x->https://a.b/c"},
        MdCase{"[x](HTTP://A.B)", ":x->HTTP://A.B"}, MdCase{"[mail](mailto:a@b)", ":mail->mailto:a@b"},
        MdCase{"[x](a b.c)", ":[x](a b.c)"}, MdCase{"[](a.b)", ":[](a.b)"}, MdCase{"[[x](a.b)", ":[ | :x->https://a.b"},
        MdCase{"[x](javascript:alert(1))", ":[x](javascript:alert(1))"}, // unsafe scheme: literal, cut at ")"
        MdCase{"[x](file:///etc/passwd)", ":[x](file:///etc/passwd)"}, MdCase{"[x](nodot)", ":[x](nodot)"},
        MdCase{"[x](a.b/c(d)e)", ":x->https://a.b/c(d | :e)"}, MdCase{"[x] (a.b)", ":[x] (a.b)"},
        MdCase{"[*a*](tg://x) tail", "i:a->tg://x | : tail"},
        MdCase{"[x](a.b) and [y](c.d)", ":x->https://a.b | : and  | :y->https://c.d"},
        MdCase{"[a](b.c [d](e.f)", ":[a](b.c  | :d->https://e.f"},
        MdCase{"[a [b] [c](d.e)", ":[a [b]  | :c->https://d.e"},
        MdCase{"[a](b.c) [d](e.f", ":a->https://b.c | : [d](e.f"}));

TEST(SafeLinkUrl, OnlyWebAndKnownSchemes)
{
    EXPECT_EQ(safeLinkUrl(QStringLiteral("  https://x.y  ")), QStringLiteral("https://x.y"));
    EXPECT_EQ(safeLinkUrl(QStringLiteral("example.com/a")), QStringLiteral("https://example.com/a"));
    EXPECT_FALSE(safeLinkUrl(QStringLiteral("")));
    EXPECT_FALSE(safeLinkUrl(QStringLiteral("   ")));
    // Having a dot is not enough once "://" names another scheme; "data:text/html" has neither.
    EXPECT_FALSE(safeLinkUrl(QStringLiteral("javascript://x.y")));
    EXPECT_FALSE(safeLinkUrl(QStringLiteral("data:text/html")));
    EXPECT_FALSE(safeLinkUrl(QStringLiteral("ftp://a.b")));
    // a scheme-like prefix without "://" is swallowed into an https host, never opened as itself
    EXPECT_EQ(safeLinkUrl(QStringLiteral("javascript:x.y")), QStringLiteral("https://javascript:x.y"));
}

TEST(PreviewWithoutSpoilers, HidesSpoilersAndMarkers)
{
    // One spoiler makes the whole text lose its markers, so "**b**" becomes "b". Without a closed
    // spoiler the text comes back as typed, markers included.
    EXPECT_EQ(
        previewWithoutSpoilers(QStringLiteral("a ||secret|| **b**")), QStringLiteral("a \u2022\u2022\u2022\u2022 b"));
    EXPECT_EQ(previewWithoutSpoilers(QStringLiteral("**b** *i*")), QStringLiteral("**b** *i*"));
    EXPECT_EQ(previewWithoutSpoilers(QStringLiteral("unclosed || bar")), QStringLiteral("unclosed || bar"));
}

TEST(PlainPreview, DrawsMarkupAsOneLineOfText)
{
    const QString bullets = QStringLiteral("\u2022\u2022\u2022\u2022");
    // A spoiler becomes four bullets whatever its length, so the five letters of the hidden word
    // here do not show through. Line breaks and the spaces around them shrink to one space, and
    // both ends are trimmed. "***x***" leaves "*x*" because only the bold pair is markup, and a
    // single "_" is no marker.
    const std::pair<const char *, QString> cases[] = {
        {"Это __очень__ срочно", QStringLiteral("Это очень срочно")},
        {"Посмотри **этот** отчёт", QStringLiteral("Посмотри этот отчёт")},
        {"**жирный _и *курсив* внутри_**", QStringLiteral("жирный _и курсив внутри_")},
        {"~~old~~ `code` ***x***", QStringLiteral("old code *x*")},
        {"```\nmake -j4\n```", QStringLiteral("make -j4")},
        {"```\nfenced", QStringLiteral("``` fenced")}, // an unclosed fence stays text
        {"a*b and ** alone", QStringLiteral("a*b and ** alone")},
        {"\\*literal\\*", QStringLiteral("*literal*")},
        {"see [the docs](docs.example.org) now", QStringLiteral("see the docs now")},
        {"[bad](javascript:alert(1))", QStringLiteral("[bad](javascript:alert(1))")},
        {"a ||тайна|| **b**", QStringLiteral("a ") + bullets + QStringLiteral(" b")},
        {"line one\n\nline two\r\nthree", QStringLiteral("line one line two three")},
        {"  \n 👍🏽 **ок** 🎉\n", QStringLiteral("👍🏽 ок 🎉")},
        {"", QString()},
        {"\n\n", QString()},
    };
    for (const auto &[in, expected] : cases)
        EXPECT_EQ(plainPreview(QString::fromUtf8(in)), expected) << in;
}

TEST(ParseMarkdown, EmptyAndLongInputs)
{
    EXPECT_TRUE(parseMarkdown(QString()).isEmpty());
    const QString many = QString(2000, u'*');
    // A size of 1 needs neighbouring literal pieces to be joined; otherwise unmatched stars could
    // come back as many segments.
    EXPECT_EQ(parseMarkdown(many).size(), 1); // literal, merged into one segment
    EXPECT_EQ(parseMarkdown(many).first().text, many);

    const QString brackets(5000, u'[');
    // The 5000 unmatched brackets stay one literal segment and do not keep the real link at the
    // end from being found.
    EXPECT_EQ(describe(parseMarkdown(brackets + QStringLiteral("[x](a.b)"))),
        u':' + brackets + QStringLiteral(" | :x->https://a.b"));
}

} // namespace
