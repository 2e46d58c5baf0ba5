// The Markdown renderer: which block each construct becomes, the inline styles of a paragraph, the flattened
// card preview, and which image addresses an article may load.
#include "widgets/Markdown.h"
#include "util/ServiceHost.h"

#include <gtest/gtest.h>

using widgets::MdBlock;
using widgets::MdSpan;
using Kind = MdBlock::Kind;

namespace {

const QColor kLilac = QColor::fromRgba(0xFFB9A6FF);
const QColor kBody = QColor::fromRgba(0xCCFFFFFF);

// A block reduced to what a case checks: kind, level and its text (list rows as "marker item|...").
std::string describe(const MdBlock &b)
{
    QString out;
    switch (b.kind) {
    case Kind::Text:
        out = QStringLiteral("text:") + b.text;
        break;
    case Kind::Heading:
        out = QStringLiteral("h%1:").arg(b.level) + b.text;
        break;
    case Kind::Paragraph: {
        out = QStringLiteral("p:");
        for (const MdSpan &s : b.spans)
            out += s.text;
        break;
    }
    case Kind::List:
        out = QStringLiteral("list:");
        for (int i = 0; i < b.items.size(); ++i)
            out += (i ? QStringLiteral("|") : QString()) + b.markers[i] + u' ' + b.items[i];
        break;
    case Kind::Quote:
        out = QStringLiteral("quote:") + b.text;
        break;
    case Kind::Code:
        out = QStringLiteral("code:") + b.text;
        break;
    case Kind::Rule:
        out = QStringLiteral("hr");
        break;
    case Kind::Image:
        out = QStringLiteral("img:") + b.src;
        break;
    }
    return out.toStdString();
}

std::vector<std::string> describeAll(const QString &markdown)
{
    std::vector<std::string> out;
    for (const MdBlock &b : widgets::markdownBlocks(markdown))
        out.push_back(describe(b));
    return out;
}

MdSpan span(
    const char *text, QColor color = kBody, bool bold = false, bool italic = false, bool mono = false, double size = 0)
{
    return MdSpan{QString::fromUtf8(text), bold, italic, mono, color, size};
}

} // namespace

TEST(MarkdownBlocks, MappingTable)
{
    const QString media = util::serverHttpBase() + QStringLiteral("/media/a.png");
    const struct
    {
        const char *markdown;
        std::vector<std::string> blocks;
    } cases[] = {
        {"", {}},
        {"# Заголовок", {"h1:Заголовок"}},
        {"# **Жирный** заголовок", {"h1:Жирный заголовок"}},
        {"## Два\n### Три", {"h2:Два", "h3:Три"}},
        // h4 to h6 fall through to their text node in the plain style.
        {"#### Четыре", {"text:Четыре"}},
        {"Один.\n\nДва.", {"p:Один.", "p:Два."}},
        {"- а\n- б", {"list:• а|• б"}},
        // Numbering starts at 1 whatever the source says.
        {"5. пять\n6. шесть\n7. семь", {"list:1. пять|2. шесть|3. семь"}},
        // A nested list runs into its item's text without a separator.
        {"- верх\n  - низ", {"list:• верхниз"}},
        // Loose items keep their paragraphs' text.
        {"1. один\n\n2. два", {"list:1. один|2. два"}},
        {"> цитата **жирная**", {"quote:цитата жирная"}},
        {"```\nint x;\nint y;\n```", {"code:int x;\nint y;"}},
        {"    отступ", {"code:отступ"}},
        {"---", {"hr"}},
        // An image inside running text is dropped; one standing alone is a picture block (below).
        {"до ![alt](/media/a.png) после", {"p:до  после"}},
        {"![alt](https://evil.example/a.png)", {"img:"}},
        {"| a | b |\n|---|---|\n| c | d |", {"text:a", "text:b", "text:c", "text:d"}},
        // Raw HTML is text, never markup.
        {"<b>x</b>", {"p:<b>x</b>"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describeAll(QString::fromUtf8(c.markdown)), c.blocks) << c.markdown;
    EXPECT_EQ(
        describeAll(QStringLiteral("![alt](/media/a.png)")), std::vector<std::string>{"img:" + media.toStdString()});
}

TEST(MarkdownBlocks, InlineStylesOfAParagraph)
{
    const QList<MdBlock> blocks = widgets::markdownBlocks(
        QStringLiteral("Обычный **жирный** *курсив* `код` [ссылка](https://example.org) ***оба*** ![x](y.png)"));
    ASSERT_EQ(blocks.size(), 1);
    const QList<MdSpan> expected = {
        span("Обычный "),
        span("жирный", kBody, true),
        span(" "),
        span("курсив", kBody, false, true),
        span(" "),
        span("код", QColor::fromRgba(0xCCB9A6FF), false, false, true, 13),
        span(" "),
        span("ссылка", kLilac),
        span(" "),
        span("оба", kBody, true, true),
        span(" "),
    };
    EXPECT_EQ(blocks[0].spans, expected);
    // A link is only coloured: the rich text carries no anchor the view could follow.
    const QString rich = widgets::spansToRichText(blocks[0].spans);
    EXPECT_FALSE(rich.contains(QLatin1String("<a"))) << rich.toStdString();
    EXPECT_FALSE(rich.contains(QLatin1String("href"))) << rich.toStdString();
}

TEST(MarkdownBlocks, TextIsEscapedInRichText)
{
    const QList<MdBlock> blocks = widgets::markdownBlocks(QStringLiteral("a <img src=x onerror=y> & b"));
    ASSERT_EQ(blocks.size(), 1);
    const QString rich = widgets::spansToRichText(blocks[0].spans);
    EXPECT_FALSE(rich.contains(QLatin1String("<img"))) << rich.toStdString();
    EXPECT_TRUE(rich.contains(QLatin1String("&lt;img"))) << rich.toStdString();
}

TEST(MarkdownBlocks, ImagesOnlyFromTheServiceHost)
{
    const QString base = util::serverHttpBase();
    const struct
    {
        QString markdown;
        QString src; // empty: the image is left out
    } cases[] = {
        {QStringLiteral("![a](/media/x.png)"), base + QStringLiteral("/media/x.png")},
        {QStringLiteral("![a](%1/media/y.jpg?v=2)").arg(base), base + QStringLiteral("/media/y.jpg?v=2")},
        {QStringLiteral("![a](http://%1/media/x.png)").arg(util::talvikGrpcHost()), QString()},
        {QStringLiteral("![a](https://evil.example/x.png)"), QString()},
        {QStringLiteral("![a](https://user@%1/media/x.png)").arg(util::talvikGrpcHost()), QString()},
        {QStringLiteral("![a](file:///etc/passwd)"), QString()},
        {QStringLiteral("![a](/etc/passwd)"), QString()},
        {QStringLiteral("![a](/media/../secret)"), QString()},
        {QStringLiteral("![a]()"), QString()},
    };
    for (const auto &c : cases) {
        // A block image: the only content of a paragraph is dropped inline, so look for it at the node level.
        const std::vector<widgets::MdNode> nodes = widgets::parseMarkdown(c.markdown);
        ASSERT_EQ(nodes.size(), 1u);
        ASSERT_FALSE(nodes[0].children.empty());
        EXPECT_EQ(widgets::articleImageUrl(nodes[0].children[0].attr), c.src) << c.markdown.toStdString();
    }
}

TEST(MarkdownPreview, FlattensIntoOneFlow)
{
    const auto text = [](const char *markdown) {
        QString out;
        for (const MdSpan &s : widgets::markdownPreviewSpans(QString::fromUtf8(markdown)))
            out += s.text;
        return out.toStdString();
    };
    EXPECT_EQ(text(""), "");
    // Two short paragraphs read as one flow, two spaces apart.
    EXPECT_EQ(text("Первый.\n\nВторой."), "Первый.  Второй. ");
    // Headings and list items add no space of their own.
    EXPECT_EQ(text("# Заголовок\n\n- пункт\n- ещё"), "Заголовокпунктещё");
    EXPECT_EQ(text("текст ![картинка](/media/x.png) дальше"), "текст  дальше ");

    const QList<MdSpan> spans = widgets::markdownPreviewSpans(QStringLiteral("# Тема\n\n`код` [ссылка](x)"));
    ASSERT_GE(spans.size(), 4);
    EXPECT_EQ(spans[0], span("Тема", QColor::fromRgba(0xBBFFFFFF), true));
    EXPECT_EQ(spans[2], span("код", QColor::fromRgba(0xAAB9A6FF), false, false, true));
    EXPECT_EQ(spans[4], span("ссылка", kLilac));
    EXPECT_EQ(spans[1].color, QColor::fromRgba(0x88FFFFFF));
}

TEST(MarkdownParse, DeepNestingKeepsTheText)
{
    const QString deep = QString(200, u'>') + QStringLiteral(" глубоко");
    const QList<MdBlock> blocks = widgets::markdownBlocks(deep);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].text, QStringLiteral("глубоко"));
}
