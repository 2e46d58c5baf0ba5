/*
 * Folds search queries and cuts a short excerpt from a message around the first match, or from its
 * start when nothing matches.
 */
#include "util/SearchMatch.h"

namespace util {

namespace {
const QString kEllipsis = QStringLiteral("\u2026");
}

QString normaliseQuery(const QString &query)
{
    return foldCase(query.trimmed());
}

QString snippet(const QString &text, const QString &query)
{
    const QString q = normaliseQuery(query);
    // The position is found in the folded text but used on the original, so folding must not
    // change the length.
    const qsizetype p = q.isEmpty() ? -1 : foldCase(text).indexOf(q);
    if (p < 0) {
        if (text.size() <= kSnippetPlain)
            return text;
        qsizetype cut = kSnippetPlain;
        if (splitsSurrogatePair(text, cut))
            --cut; // keep the pair whole and stay within the limit
        return text.left(cut) + kEllipsis;
    }
    QString out;
    qsizetype start = 0;
    if (p > kSnippetContext) {
        // A match at 30 starts the excerpt at 6; one at 24 or earlier keeps the whole beginning.
        start = p - kSnippetContext;
        if (splitsSurrogatePair(text, start))
            ++start;
        out += kEllipsis;
    }
    qsizetype end = p + q.size() + kSnippetContext;
    const bool cut = end < text.size();
    if (!cut)
        end = text.size();
    else if (splitsSurrogatePair(text, end))
        --end;
    out += text.mid(start, end - start);
    if (cut)
        out += kEllipsis;
    return out;
}

} // namespace util
