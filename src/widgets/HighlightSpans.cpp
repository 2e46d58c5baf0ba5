#include "widgets/HighlightSpans.h"

namespace widgets {

namespace {

// Simple case mapping: one code unit for one, so positions in the result are positions of the given text.
QString simpleLower(QString text)
{
    for (QChar &c : text)
        c = c.toLower();
    return text;
}

} // namespace

QList<TextRun> highlightSpans(const QString &text, const QString &query)
{
    const QString q = simpleLower(query.trimmed());
    if (q.isEmpty())
        return {TextRun{0, text.size(), false}};
    const QString lower = simpleLower(text);
    QList<TextRun> runs;
    qsizetype p = 0;
    while (true) {
        const qsizetype at = lower.indexOf(q, p);
        if (at < 0)
            break;
        if (at > p)
            runs.append({p, at - p, false});
        runs.append({at, q.size(), true});
        p = at + q.size();
    }
    if (p < text.size())
        runs.append({p, text.size() - p, false});
    return runs;
}

QString highlightRichText(const QString &text, const QString &query, const QString &color, int weight)
{
    QString out;
    for (const TextRun &run : highlightSpans(text, query)) {
        const QString piece = text.mid(run.start, run.length).toHtmlEscaped();
        // Styled text knows no spans or weights: a match is a coloured font, bold from the semibold weights up.
        if (run.highlight && weight >= 600)
            out += QStringLiteral("<font color=\"%1\"><b>%2</b></font>").arg(color.toHtmlEscaped(), piece);
        else if (run.highlight)
            out += QStringLiteral("<font color=\"%1\">%2</font>").arg(color.toHtmlEscaped(), piece);
        else
            out += piece;
    }
    return out;
}

} // namespace widgets
