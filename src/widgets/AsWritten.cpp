/*
 * Finds the stretches of text that can do without the shaper and gives them a no-shaping format.
 * AsWrittenText applies the same ranges to a live document through a syntax highlighter, which
 * runs again on each block that changes.
 */
#include "widgets/AsWritten.h"

#include <QTextBoundaryFinder>
#include <QTextDocument>

namespace widgets {

namespace aswritten {

QList<QTextLayout::FormatRange> ranges(const QString &text)
{
    QList<QTextLayout::FormatRange> out;
    const QTextCharFormat plain = format();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype runStart = -1;
    qsizetype at = 0;
    const auto close = [&](qsizetype end) {
        if (runStart >= 0 && end > runStart)
            out.append({int(runStart), int(end - runStart), plain});
        runStart = -1;
    };
    while (at < text.size()) {
        qsizetype next = graphemes.toNextBoundary();
        // The finder gives -1 when it has no further boundary; taking the rest as one grapheme
        // keeps the loop moving.
        if (next < 0 || next <= at)
            next = text.size();
        // For "a1", an emoji of two units and "b", the ranges are (0, 2) and (4, 1).
        const bool single = next - at == 1 && !text.at(at).isSurrogate() && !text.at(at).isMark();
        if (single) {
            if (runStart < 0)
                runStart = at;
        } else {
            close(at);
        }
        at = next;
    }
    // A run that reaches the end has no later grapheme to close it.
    close(text.size());
    return out;
}

QTextCharFormat format()
{
    QTextCharFormat f;
    f.setFontStyleStrategy(QFont::PreferNoShaping);
    return f;
}

} // namespace aswritten

class AsWrittenText::Highlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override
    {
        for (const QTextLayout::FormatRange &r : aswritten::ranges(text))
            setFormat(r.start, r.length, r.format);
    }
};

AsWrittenText::AsWrittenText(QObject *parent)
    : QObject(parent)
{ }

AsWrittenText::~AsWrittenText()
{
    // The highlighter is a child of the text document, which may have deleted it already; the
    // QPointer is then null.
    delete m_highlighter;
}

void AsWrittenText::setDocument(QQuickTextDocument *document)
{
    if (document == m_document)
        return;
    // Deleting it also clears the QPointer, so a null document leaves no highlighter behind.
    delete m_highlighter;
    m_document = document;
    if (document && document->textDocument())
        m_highlighter = new Highlighter(document->textDocument());
    emit documentChanged();
}

} // namespace widgets
