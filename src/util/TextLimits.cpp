/*
 * Counts and cuts UTF-16 text by code points: fitInsert measures what an edit keeps with
 * codePointCount, then trims the new text with codePointPrefix.
 */
#include "util/TextLimits.h"

#include <algorithm>
#include <limits>

namespace util {

int codePointCount(QStringView text)
{
    // Each full pair takes one off the unit count; a lone surrogate still counts as one.
    qsizetype count = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --count;
            ++i;
        }
    }
    return int(std::min<qsizetype>(count, std::numeric_limits<int>::max()));
}

qsizetype codePointPrefix(QStringView text, int codePoints)
{
    qsizetype i = 0;
    for (int n = 0; n < codePoints && i < text.size(); ++n)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return i;
}

FittedInsert fitInsert(QStringView text, qsizetype from, qsizetype to, QStringView insert, int limit)
{
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, from, text.size());
    // With limit 10 and 3 of 8 characters selected, 5 are kept and 5 may go in.
    const int kept = codePointCount(text.first(from)) + codePointCount(text.sliced(to));
    const int room = std::max(0, limit - kept);
    const qsizetype take = codePointPrefix(insert, room);
    return {insert.first(take).toString(), take < insert.size()};
}

} // namespace util
