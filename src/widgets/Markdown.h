#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration>

#include <vector>

class QQmlEngine;
class QJSEngine;

namespace widgets {

// One node of a parsed Markdown text: an element (HTML-like tag, "src"/"href" attribute, children that may be
// absent) or a text node.
struct MdNode
{
    bool isText = false;
    QString tag; // "p", "h1", "ul", "li", "pre", "code", "strong", "a", "img", "br", "table", "td", ...
    QString text; // text nodes only
    QString attr; // "href" of "a", "src" of "img"
    bool hasChildren = false; // an element parsed with no child at all (e.g. "br", "hr") has none
    std::vector<MdNode> children;

    // The text of every descendant text node, joined without a separator.
    QString textContent() const;
};

// GitHub-flavoured Markdown (md4c) as a list of top-level nodes. Raw HTML stays text; very deep nesting is
// cut off below kMaxDepth (its text is kept).
std::vector<MdNode> parseMarkdown(const QString &text);
inline constexpr int kMarkdownMaxDepth = 48;

// One run of inline text with the style it is drawn in.
struct MdSpan
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool mono = false;
    QColor color;
    double size = 0; // 0: the block's size
    bool operator==(const MdSpan &) const = default;
};

// One block of the article view, top to bottom. Sizes and gaps in logical pixels.
struct MdBlock
{
    enum class Kind { Text, Heading, Paragraph, List, Quote, Code, Rule, Image };
    Kind kind = Kind::Text;
    QString text; // plain text (everything but Paragraph)
    QList<MdSpan> spans; // Paragraph
    int level = 0; // Heading: 1 to 3
    QStringList markers; // List: "•" or "1.", "2.", ...
    QStringList items; // List: the item texts
    QString src; // Image: the checked address to load
};

// The block renderer: each top-level node in turn, unknown elements flattened into their children. Headings
// flatten inline styles; lists number their items from 1; links are only coloured.
QList<MdBlock> markdownBlocks(const QString &text);
// The flattened card preview: one run of spans, paragraphs two spaces apart, images dropped.
QList<MdSpan> markdownPreviewSpans(const QString &text);
// Spans as our own rich text (every text escaped), for a Text item in rich-text form.
QString spansToRichText(const QList<MdSpan> &spans);
// The same in the smaller styled-text form, which can be cut with an ellipsis.
QString spansToStyledText(const QList<MdSpan> &spans);

// An image address an article may load: https on the service host, or a path under "/media/" (made absolute
// on the service's HTTPS base). Anything else gives an empty text and the image is left out.
QString articleImageUrl(const QString &src);

// What the QML renderers show (`MarkdownBody`, `MarkdownPreview`): the blocks as maps with the keys
// kind ("text", "heading", "paragraph", "list", "quote", "code", "rule", "image"), text, rich, level, markers,
// items and src.
class Markdown : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    static Markdown *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE static QVariantList blocks(const QString &text);
    Q_INVOKABLE static QString preview(const QString &text);
};

} // namespace widgets
