#pragma once

#include <QList>
#include <QString>

namespace widgets {

// A piece of a text: where it starts, how long it is and whether it matches the search query.
struct TextRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool highlight = false;
    bool operator==(const TextRun &) const = default;
};

// Runs that spell the text, every non-overlapping occurrence of the trimmed query (case-insensitive) marked.
QList<TextRun> highlightSpans(const QString &text, const QString &query);

// The runs as Qt Quick's styled text: plain runs escaped, matches in a font of the colour (bold from weight 600).
QString highlightRichText(const QString &text, const QString &query, const QString &color, int weight);

} // namespace widgets
