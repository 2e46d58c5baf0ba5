/*
 * Splits a message's text into runs that each carry a style, a kind and, where there is one, a
 * target. buildRuns parses markup only when a marker occurs, keeps link, spoiler and code segments
 * whole, and sends the rest through appendLinkified, which cuts it at the ranges from findRanges.
 * Those are gathered in order of priority, invite links, then mentions, then hashtags, and a later
 * kind yields where it overlaps an earlier one.
 */
#include "features/conversation/MessageText.h"

#include "util/InviteLinks.h"
#include "util/Markdown.h"

#include <QRegularExpression>

#include <algorithm>

namespace conversation {

namespace {

// \w is ASCII here: a Cyrillic letter right before the sign does not stop a mention.
const QRegularExpression &mentionRe()
{
    // The sign must not follow an ASCII word character or another @, so "a@bob" is no mention. Of
    // a longer name the first 32 characters match and the rest stays plain.
    static const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_@])@([A-Za-z0-9_\\x{0400}-\\x{04FF}]{1,32})"));
    return re;
}

const QRegularExpression &hashtagRe()
{
    static const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_#])#([A-Za-z0-9_\\x{0400}-\\x{04FF}]{1,64})"));
    return re;
}

// A cheap test that may say yes too often: a lone "*" merely costs a parse.
bool hasMarkup(const QString &text)
{
    for (const char *mark : {"*", "__", "`", "~~", "||", "["})
        if (text.contains(QLatin1String(mark)))
            return true;
    return false;
}

// The ranges sorted by start and overlapping each other nowhere, so their ends are in order too: the first that
// ends after `start` is the only one that can overlap. A search, not a walk, so many matches stay linear.
bool overlapsAny(const QList<TextRange> &sorted, int start, int end)
{
    // With [0, 5) and [10, 15) taken, a match at [5, 9) finds [10, 15) first, and 10 < 9 fails, so
    // it is free. Ranges that only touch do not overlap.
    const auto first
        = std::upper_bound(sorted.begin(), sorted.end(), start, [](int at, const TextRange &r) { return at < r.end; });
    return first != sorted.end() && first->start < end;
}

void sortByStart(QList<TextRange> &ranges)
{
    std::stable_sort(
        ranges.begin(), ranges.end(), [](const TextRange &a, const TextRange &b) { return a.start < b.start; });
}

// "hi @bob!" with mentions on becomes plain "hi ", the mention "@bob" with target "bob", and plain
// "!". Pieces of no length are not added.
void appendLinkified(QList<TextRun> &runs, const QString &plain, util::MdStyles styles, const TextOptions &options)
{
    int cursor = 0;
    for (const TextRange &r : findRanges(plain, options)) {
        if (r.start < cursor)
            continue;
        if (r.start > cursor)
            runs.append({plain.mid(cursor, r.start - cursor), styles, TextRun::Plain, {}});
        // An invite's shown text differs in length from its source, so offsets into the runs are
        // not offsets into the message.
        const QString shown
            = r.kind == TextRun::Invite ? util::talvikLinkShort(r.target) : plain.mid(r.start, r.end - r.start);
        runs.append({shown, styles, r.kind, r.target});
        cursor = r.end;
    }
    if (cursor < plain.size())
        runs.append({plain.mid(cursor), styles, TextRun::Plain, {}});
}

// The same text with each unpaired surrogate as U+FFFD: the regular expression engine refuses a whole
// subject that is not valid UTF-16, so one stray half would hide every link in the text. Offsets stay.
QString matchableText(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // A proper pair is stepped over as a whole, so its second half is not taken for a stray
        // one.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

} // namespace

QList<TextRange> findRanges(const QString &text, const TextOptions &options)
{
    const QString plain = matchableText(text);
    QList<TextRange> ranges;
    if (util::mightContainTalvikLink(plain)) {
        auto it = util::talvikLinkRe().globalMatch(plain);
        while (it.hasNext()) {
            const auto m = it.next();
            // The slug is in either of two capture groups, depending on which form of the link
            // matched.
            const QString slug = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            ranges.append({int(m.capturedStart()), int(m.capturedEnd()), TextRun::Invite, slug});
        }
    }
    const auto collect = [&](const QRegularExpression &re, TextRun::Kind kind) {
        // overlapsAny searches by halves and needs sorted ranges. New matches wait in their own
        // list so the order holds during the loop; matches of one expression cannot overlap each
        // other.
        sortByStart(ranges);
        QList<TextRange> found;
        auto it = re.globalMatch(plain);
        while (it.hasNext()) {
            const auto m = it.next();
            const int start = int(m.capturedStart());
            const int end = int(m.capturedEnd());
            if (overlapsAny(ranges, start, end))
                continue;
            // A mention's target leaves out the sign, while a hashtag's keeps it.
            found.append({start, end, kind, kind == TextRun::Mention ? m.captured(1) : m.captured(0)});
        }
        ranges.append(found);
    };
    if (options.mentions && plain.contains(u'@'))
        collect(mentionRe(), TextRun::Mention);
    if (options.hashtags && plain.contains(u'#'))
        collect(hashtagRe(), TextRun::Hashtag);
    sortByStart(ranges);
    return ranges;
}

QList<TextRun> buildRuns(const QString &text, const TextOptions &options)
{
    QList<TextRun> runs;
    if (text.isEmpty())
        return runs;
    const bool markup = hasMarkup(text);
    const bool special = util::mightContainTalvikLink(text) || (options.mentions && text.contains(u'@'))
        || (options.hashtags && text.contains(u'#'));
    // Text with nothing to recognise becomes a single plain run without any parsing.
    if (!markup && !special) {
        runs.append({text, {}, TextRun::Plain, {}});
        return runs;
    }
    const QList<util::MdSeg> segs = markup ? util::parseMarkdown(text) : QList<util::MdSeg>{util::MdSeg{text, {}, {}}};
    for (const util::MdSeg &seg : segs) {
        // The order decides for segments with several traits: a link wins over a spoiler, and a
        // spoiler over code. None of the three is searched for mentions, hashtags or invites.
        if (seg.link)
            runs.append({seg.text, seg.styles, TextRun::Link, *seg.link});
        else if (seg.styles.testFlag(util::MdStyle::Spoiler))
            runs.append({seg.text, seg.styles, TextRun::Spoiler, {}});
        else if (seg.styles.testFlag(util::MdStyle::Code))
            runs.append({seg.text, seg.styles, TextRun::Code, {}});
        else
            appendLinkified(runs, seg.text, seg.styles, options);
    }
    return runs;
}

bool broadcastMention(const QString &handle)
{
    // Expects the handle without its sign, as a mention's target holds it, and the match is
    // case-sensitive.
    return handle == QLatin1String("everyone") || handle == QLatin1String("here");
}

} // namespace conversation
