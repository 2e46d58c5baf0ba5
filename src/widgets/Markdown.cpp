/*
 * Turns Markdown into data for the interface. parseMarkdown runs md4c, whose callbacks drive a
 * TreeBuilder that grows a tree of MdNode elements and texts. From that tree markdownBlocks makes
 * a flat list of blocks for a full view, and markdownPreviewSpans makes one run of styled spans
 * for a short one. Two writers turn spans into the markup Qt's text elements read, and the
 * Markdown singleton offers both paths to QML.
 */
#include "widgets/Markdown.h"

#include "util/ServiceHost.h"

#include <QJSEngine>
#include <QUrl>
#include <QVariantMap>

#include <md4c.h>

namespace widgets {

namespace {

const QColor kLilac(0xB9, 0xA6, 0xFF);

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// Gives the text for one entity as md4c reports it, with its ampersand and semicolon. A name
// missing from the table comes back unchanged, so the reader sees it as it was typed.
QString decodeEntity(const QString &entity)
{
    static const QHash<QString, QString> named = {
        {QStringLiteral("&amp;"), QStringLiteral("&")},
        {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},
        {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&apos;"), QStringLiteral("'")},
        {QStringLiteral("&nbsp;"), QString(QChar(0x00A0))},
        {QStringLiteral("&mdash;"), QString(QChar(0x2014))},
        {QStringLiteral("&ndash;"), QString(QChar(0x2013))},
        {QStringLiteral("&laquo;"), QString(QChar(0x00AB))},
        {QStringLiteral("&raquo;"), QString(QChar(0x00BB))},
        {QStringLiteral("&hellip;"), QString(QChar(0x2026))},
        {QStringLiteral("&copy;"), QString(QChar(0x00A9))},
    };
    if (entity.startsWith(QLatin1String("&#"))) {
        const bool hex = entity.size() > 2 && (entity[2] == u'x' || entity[2] == u'X');
        bool ok = false;
        // Cuts the digits out between the prefix and the semicolon: the hex form of 41 is six
        // characters long, so two are taken from position 3; the decimal form of 65 is five long,
        // so two are taken from position 2.
        const uint code = entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
        // Zero, surrogate halves and values past the end of Unicode are no characters; they become
        // the replacement character, as do digits that fail to parse.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString(QChar(0xFFFD));
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    return named.value(entity, entity);
}

// Builds the node tree from md4c's callbacks.
struct TreeBuilder
{
    MdNode root;
    // Open elements from the root inwards, as pointers into their parents' child lists. They stay
    // valid because a list grows only while its owner is on top, when none of its own elements is
    // on the stack. A copy of the builder would still point at the old root.
    std::vector<MdNode *> stack{&root};
    int skipped = 0; // element levels below the depth limit, kept only as text

    MdNode *top() { return stack.back(); }

    void open(const QString &tag, const QString &attr = {})
    {
        // The root counts in the stack, so up to kMarkdownMaxDepth levels are kept below it. The
        // limit also bounds the recursive functions that walk the tree later. Text inside a
        // skipped level lands in the deepest element kept.
        if (int(stack.size()) > kMarkdownMaxDepth) {
            ++skipped;
            return;
        }
        MdNode *parent = top();
        parent->hasChildren = true;
        MdNode node;
        node.tag = tag;
        node.attr = attr;
        parent->children.push_back(std::move(node));
        stack.push_back(&parent->children.back());
    }
    void close()
    {
        // Skipped levels are the innermost ones, so they are closed first; each open needs its own
        // close for this count to work out.
        if (skipped > 0) {
            --skipped;
            return;
        }
        // The root stays on the stack whatever happens, so top() has an element to return.
        if (stack.size() > 1)
            stack.pop_back();
    }
    void text(const QString &text)
    {
        MdNode *parent = top();
        // Adjacent text pieces (md4c splits at entities and breaks) read as one node.
        if (!parent->children.empty() && parent->children.back().isText) {
            parent->children.back().text += text;
            return;
        }
        parent->hasChildren = true;
        MdNode node;
        node.isText = true;
        node.text = text;
        parent->children.push_back(std::move(node));
    }
};

// md4c strings carry a length and need not end in a null, so the size has to be passed.
QString attrText(const MD_ATTRIBUTE &attr)
{
    return QString::fromUtf8(attr.text, attr.size);
}

// Opens an element for each block md4c enters. The document itself is the builder's root and opens
// nothing. Returning 0 tells md4c to go on; another value would stop the parse.
int enterBlock(MD_BLOCKTYPE type, void *detail, void *user)
{
    auto *b = static_cast<TreeBuilder *>(user);
    switch (type) {
    case MD_BLOCK_DOC:
        break;
    case MD_BLOCK_QUOTE:
        b->open(QStringLiteral("blockquote"));
        break;
    case MD_BLOCK_UL:
        b->open(QStringLiteral("ul"));
        break;
    case MD_BLOCK_OL:
        b->open(QStringLiteral("ol"));
        break;
    case MD_BLOCK_LI:
        b->open(QStringLiteral("li"));
        break;
    case MD_BLOCK_HR:
        b->open(QStringLiteral("hr"));
        break;
    case MD_BLOCK_H:
        b->open(QStringLiteral("h%1").arg(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level));
        break;
    case MD_BLOCK_CODE:
        // Two levels for one block, which leaveBlock has to close twice.
        b->open(QStringLiteral("pre"));
        b->open(QStringLiteral("code"));
        break;
    case MD_BLOCK_HTML:
        b->open(QStringLiteral("p"));
        break;
    case MD_BLOCK_P:
        b->open(QStringLiteral("p"));
        break;
    case MD_BLOCK_TABLE:
        b->open(QStringLiteral("table"));
        break;
    case MD_BLOCK_THEAD:
        b->open(QStringLiteral("thead"));
        break;
    case MD_BLOCK_TBODY:
        b->open(QStringLiteral("tbody"));
        break;
    case MD_BLOCK_TR:
        b->open(QStringLiteral("tr"));
        break;
    case MD_BLOCK_TH:
        b->open(QStringLiteral("th"));
        break;
    case MD_BLOCK_TD:
        b->open(QStringLiteral("td"));
        break;
    }
    return 0;
}

// Closes what enterBlock opened for the same block; the two must agree on the number of levels, or
// later nodes would land under the wrong parent.
int leaveBlock(MD_BLOCKTYPE type, void *, void *user)
{
    auto *b = static_cast<TreeBuilder *>(user);
    if (type == MD_BLOCK_DOC)
        return 0;
    if (type == MD_BLOCK_CODE) {
        // The fence's last line ends in a newline that would show as an empty line.
        MdNode *code = b->top();
        if (!code->children.empty() && code->children.back().isText && code->children.back().text.endsWith(u'\n'))
            code->children.back().text.chop(1);
        b->close();
    }
    b->close();
    return 0;
}

int enterSpan(MD_SPANTYPE type, void *detail, void *user)
{
    auto *b = static_cast<TreeBuilder *>(user);
    switch (type) {
    case MD_SPAN_EM:
        b->open(QStringLiteral("em"));
        break;
    case MD_SPAN_STRONG:
        b->open(QStringLiteral("strong"));
        break;
    case MD_SPAN_A:
        // The address is kept in the node, but the span renderers below only colour a link and do
        // not read it.
        b->open(QStringLiteral("a"), attrText(static_cast<MD_SPAN_A_DETAIL *>(detail)->href));
        break;
    case MD_SPAN_IMG:
        b->open(QStringLiteral("img"), attrText(static_cast<MD_SPAN_IMG_DETAIL *>(detail)->src));
        break;
    case MD_SPAN_CODE:
        b->open(QStringLiteral("code"));
        break;
    case MD_SPAN_DEL:
        b->open(QStringLiteral("del"));
        break;
    case MD_SPAN_U:
        b->open(QStringLiteral("u"));
        break;
    default:
        // Other span kinds still open an element, because leaveSpan closes one for every span.
        b->open(QStringLiteral("span"));
        break;
    }
    return 0;
}

int leaveSpan(MD_SPANTYPE, void *, void *user)
{
    static_cast<TreeBuilder *>(user)->close();
    return 0;
}

int onText(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *user)
{
    auto *b = static_cast<TreeBuilder *>(user);
    switch (type) {
    case MD_TEXT_NULLCHAR:
        b->text(QString(QChar(0xFFFD)));
        break;
    case MD_TEXT_BR:
        // A break is an element without children. Standing between two texts, it also keeps them
        // from being joined into one node.
        b->open(QStringLiteral("br"));
        b->close();
        break;
    case MD_TEXT_SOFTBR:
        b->text(QStringLiteral("\n"));
        break;
    case MD_TEXT_ENTITY:
        b->text(decodeEntity(QString::fromUtf8(text, size)));
        break;
    default:
        b->text(QString::fromUtf8(text, size));
        break;
    }
    return 0;
}

// Adds the texts below a node to out, in document order and without separators. A picture's
// alternative text counts here, while the span renderers leave it out.
void appendText(QString &out, const MdNode &node)
{
    if (node.isText) {
        out += node.text;
        return;
    }
    for (const MdNode &child : node.children)
        appendText(out, child);
}

// Inline renderer: spans of one node in the derived style.
void inlineSpans(const MdNode &node, QList<MdSpan> &spans, MdSpan style)
{
    // The style is this call's own copy, so what a tag sets reaches its descendants and not its
    // siblings: emphasis inside strong text gives a span that is both bold and italic.
    if (node.isText) {
        style.text = node.text;
        spans.append(style);
        return;
    }
    const QString &t = node.tag;
    if (t == u"img")
        return;
    if (t == u"strong" || t == u"b") {
        style.bold = true;
    } else if (t == u"em" || t == u"i") {
        style.italic = true;
    } else if (t == u"code") {
        // Code replaces the inherited colour and size but keeps bold and italic, so code inside a
        // link has the code colour.
        style.mono = true;
        style.color = withAlpha(kLilac, 0xCC);
        style.size = 13;
    } else if (t == u"a") {
        style.color = kLilac;
    }
    if (node.hasChildren) {
        for (const MdNode &child : node.children)
            inlineSpans(child, spans, style);
        return;
    }
    const QString content = node.textContent();
    if (!content.isEmpty()) {
        style.text = content;
        spans.append(style);
    }
}

// Appends the blocks for one node. Elements with a kind of their own become one block; the others,
// such as h4 to h6 and tables, dissolve into their children, and each text found that way becomes
// a block.
void buildBlocks(const MdNode &node, QList<MdBlock> &out)
{
    MdBlock block;
    if (node.isText) {
        block.text = node.text;
        out.append(block);
        return;
    }
    const QString &t = node.tag;
    if (t == u"h1" || t == u"h2" || t == u"h3") {
        block.kind = MdBlock::Kind::Heading;
        // The level is the tag's last character, so h2 gives 2.
        block.level = t.back().digitValue();
        block.text = node.textContent();
    } else if (t == u"p" && node.children.size() == 1 && !node.children[0].isText && node.children[0].tag == u"img") {
        // A picture on a line of its own is a picture block; inside running text it is dropped.
        buildBlocks(node.children[0], out);
        return;
    } else if (t == u"p") {
        block.kind = MdBlock::Kind::Paragraph;
        MdSpan base;
        // White at 80 per cent (204 of 255) is the starting style; links and code set their own
        // colour over it.
        base.color = withAlpha(Qt::white, 0xCC);
        for (const MdNode &child : node.children)
            inlineSpans(child, block.spans, base);
    } else if (t == u"ul" || t == u"ol") {
        block.kind = MdBlock::Kind::List;
        int number = 0;
        for (const MdNode &child : node.children) {
            if (child.isText || child.tag != u"li")
                continue;
            ++number;
            // Markers and items grow together, so the same index in both lists belongs to one list
            // entry. Numbers count the entries from 1.
            block.markers.append(t == u"ul" ? QStringLiteral("•") : QStringLiteral("%1.").arg(number));
            QString item;
            // An entry is plain text: styles are lost, and a nested list is folded into the text
            // of its parent entry.
            for (const MdNode &part : child.children)
                appendText(item, part);
            block.items.append(item);
        }
    } else if (t == u"blockquote") {
        block.kind = MdBlock::Kind::Quote;
        block.text = node.textContent();
    } else if (t == u"pre") {
        block.kind = MdBlock::Kind::Code;
        // Fenced and indented code arrives as a code element inside pre. If the depth limit left
        // that element out, the text hangs directly on pre.
        const bool firstIsElement = !node.children.empty() && !node.children.front().isText;
        block.text = firstIsElement ? node.children.front().textContent() : node.textContent();
    } else if (t == u"hr") {
        block.kind = MdBlock::Kind::Rule;
    } else if (t == u"img") {
        if (node.attr.isNull())
            return;
        block.kind = MdBlock::Kind::Image;
        // An address that articleImageUrl refuses leaves src empty; the block is appended all the
        // same.
        block.src = articleImageUrl(node.attr);
    } else {
        for (const MdNode &child : node.children)
            buildBlocks(child, out);
        return;
    }
    out.append(block);
}

// Flattens any node, blocks included, into one run of spans. Block borders vanish on the way, so
// spaces are added around paragraphs: a heading T followed by a paragraph b gives the spans T,
// space, b, space.
void previewSpans(const MdNode &node, QList<MdSpan> &spans, MdSpan style)
{
    if (node.isText) {
        style.text = node.text;
        spans.append(style);
        return;
    }
    const QString &t = node.tag;
    if (t == u"img")
        return;
    if (t == u"strong" || t == u"b") {
        style.bold = true;
    } else if (t == u"em" || t == u"i") {
        style.italic = true;
    } else if (t == u"code") {
        style.color = withAlpha(kLilac, 0xAA);
        style.mono = true;
    } else if (t == u"h1" || t == u"h2" || t == u"h3") {
        style.bold = true;
        style.color = withAlpha(Qt::white, 0xBB);
    } else if (t == u"a") {
        style.color = kLilac;
    } else if (t == u"p" && !spans.isEmpty()) {
        MdSpan space = style;
        space.text = QStringLiteral(" ");
        spans.append(space);
    }
    for (const MdNode &child : node.children)
        previewSpans(child, spans, style);
    // Runs after the children, so the space separates this paragraph or line break from whatever
    // follows.
    if (t == u"p" || t == u"br") {
        MdSpan space = style;
        space.text = QStringLiteral(" ");
        spans.append(space);
    }
}

// CSS wants alpha from 0 to 1, not 0 to 255: lilac at 0xCC becomes 185, 166, 255 and 0.800.
QString cssColor(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// These names are the values of the kind key in the maps that blocks() returns, so changing one
// affects whatever compares it.
QString blockKindName(MdBlock::Kind kind)
{
    switch (kind) {
    case MdBlock::Kind::Text:
        return QStringLiteral("text");
    case MdBlock::Kind::Heading:
        return QStringLiteral("heading");
    case MdBlock::Kind::Paragraph:
        return QStringLiteral("paragraph");
    case MdBlock::Kind::List:
        return QStringLiteral("list");
    case MdBlock::Kind::Quote:
        return QStringLiteral("quote");
    case MdBlock::Kind::Code:
        return QStringLiteral("code");
    case MdBlock::Kind::Rule:
        return QStringLiteral("rule");
    case MdBlock::Kind::Image:
        return QStringLiteral("image");
    }
    return {};
}

} // namespace

QString MdNode::textContent() const
{
    QString out;
    appendText(out, *this);
    return out;
}

std::vector<MdNode> parseMarkdown(const QString &text)
{
    TreeBuilder builder;
    // Zeroed first, so the optional callbacks not set below stay null.
    MD_PARSER parser{};
    parser.abi_version = 0;
    // Raw HTML is shown as text, never interpreted.
    parser.flags = MD_DIALECT_GITHUB | MD_FLAG_NOHTML;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = onText;
    // md4c passes pointers into this buffer to the callbacks, so it has to live until md_parse
    // returns; the nodes keep their own QString copies.
    const QByteArray utf8 = text.toUtf8();
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &builder);
    // Only the root's children are wanted. Moving them avoids copying the tree, and the builder
    // with its stack of pointers ends here.
    return std::move(builder.root.children);
}

QList<MdBlock> markdownBlocks(const QString &text)
{
    QList<MdBlock> out;
    for (const MdNode &node : parseMarkdown(text))
        buildBlocks(node, out);
    return out;
}

QList<MdSpan> markdownPreviewSpans(const QString &text)
{
    QList<MdSpan> spans;
    MdSpan base;
    // The constant is in alpha, red, green, blue order: white at alpha 0x88.
    base.color = QColor::fromRgba(0x88FFFFFF);
    for (const MdNode &node : parseMarkdown(text))
        previewSpans(node, spans, base);
    return spans;
}

QString spansToRichText(const QList<MdSpan> &spans)
{
    QString out;
    for (const MdSpan &s : spans) {
        QString css;
        if (s.bold)
            css += QLatin1String("font-weight:700;");
        if (s.italic)
            css += QLatin1String("font-style:italic;");
        if (s.mono)
            css += QLatin1String("font-family:monospace;");
        // A size of 0 and an invalid colour mean not set, and leave the text element's own values
        // in force.
        if (s.size > 0)
            css += QStringLiteral("font-size:%1px;").arg(s.size);
        if (s.color.isValid())
            css += QStringLiteral("color:%1;").arg(cssColor(s.color));
        // Escaping comes before the wrapping, so characters of the text cannot be read as markup
        // while the tags added below still are.
        QString escaped = s.text.toHtmlEscaped();
        escaped.replace(u'\n', u' ');
        // Both values go into one arg call, which replaces in a single pass. Chained calls would
        // search the inserted text too, and a %2 typed by the user would be replaced.
        out += css.isEmpty() ? escaped : QStringLiteral("<span style=\"%1\">%2</span>").arg(css, escaped);
    }
    return out;
}

// Same job in the smaller tag set of styled text. The wrapping goes from the inside out: code,
// italic, bold, then the colour around them all. A span's size is not carried over.
QString spansToStyledText(const QList<MdSpan> &spans)
{
    QString out;
    for (const MdSpan &s : spans) {
        QString piece = s.text.toHtmlEscaped();
        piece.replace(u'\n', u' ');
        if (s.mono)
            piece = QStringLiteral("<code>%1</code>").arg(piece);
        if (s.italic)
            piece = QStringLiteral("<i>%1</i>").arg(piece);
        if (s.bold)
            piece = QStringLiteral("<b>%1</b>").arg(piece);
        // The colour is written with its alpha first, so the preview's white becomes #88ffffff.
        if (s.color.isValid())
            piece = QStringLiteral("<font color=\"%1\">%2</font>").arg(s.color.name(QColor::HexArgb), piece);
        out += piece;
    }
    return out;
}

// Returns the full address of a picture only when it belongs to the server from serverHttpBase,
// and an empty string otherwise.
QString articleImageUrl(const QString &src)
{
    const QString base = util::serverHttpBase();
    // A media path containing two dots in a row falls through to the check below, where it has no
    // scheme and is refused.
    if (src.startsWith(QLatin1String("/media/")) && !src.contains(QLatin1String("..")))
        return base + src;
    const QUrl url(src, QUrl::StrictMode);
    const QUrl service(base);
    // port(443) fills in 443 when no port is written, so an address that spells it out equals one
    // that does not. Host names are compared without regard to case, and an address with a user
    // name or password is refused.
    if (url.isValid() && url.scheme() == u"https" && url.host().compare(service.host(), Qt::CaseInsensitive) == 0
        && url.port(443) == service.port(443) && url.userInfo().isEmpty())
        return url.toString(QUrl::FullyEncoded);
    return {};
}

Markdown *Markdown::create(QQmlEngine *, QJSEngine *)
{
    // Made on the first call and then shared by every engine that asks.
    static Markdown *instance = new Markdown;
    // Without this the QML engine would own the object and could delete it while the static
    // pointer still refers to it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

// Every map has the same keys whatever the kind. Paragraphs fill rich and leave text empty;
// headings, quotes and code do the reverse.
QVariantList Markdown::blocks(const QString &text)
{
    QVariantList out;
    for (const MdBlock &b : markdownBlocks(text)) {
        QVariantMap map;
        map[QStringLiteral("kind")] = blockKindName(b.kind);
        map[QStringLiteral("text")] = b.text;
        map[QStringLiteral("rich")] = spansToRichText(b.spans);
        map[QStringLiteral("level")] = b.level;
        map[QStringLiteral("markers")] = b.markers;
        map[QStringLiteral("items")] = b.items;
        map[QStringLiteral("src")] = b.src;
        out.append(map);
    }
    return out;
}

QString Markdown::preview(const QString &text)
{
    return spansToStyledText(markdownPreviewSpans(text));
}

} // namespace widgets
