/*
 * Turns message text with inline markers into a flat list of styled runs. The parser walks the
 * text once from left to right, gathers plain characters in a buffer and flushes them as a run
 * before each link or span, so the runs stay in text order. At each position an escape is tried
 * first, then a link, then a span; link labels and spans other than code are parsed recursively
 * with the styles gathered so far. parseMarkdown() then joins equal neighbours, and both previews
 * are built from its runs.
 */
#include "util/Markdown.h"

#include <array>

namespace util {

namespace {

struct Marker
{
    QStringView text;
    MdStyle style;
};

// matchSpan() takes the first entry that fits, so a longer marker must stand before the shorter
// one it starts with: "```" before "`", and "**" before "*".
constexpr std::array<Marker, 7> kMarkers{{
    {u"```", MdStyle::Code},
    {u"**", MdStyle::Bold},
    {u"__", MdStyle::Underline},
    {u"~~", MdStyle::Strike},
    {u"||", MdStyle::Spoiler},
    {u"`", MdStyle::Code},
    {u"*", MdStyle::Italic},
}};

struct Span
{
    MdStyle style;
    qsizetype innerStart;
    qsizetype innerEnd;
    qsizetype end; // just after the closing marker
};

struct Link
{
    qsizetype labelStart;
    qsizetype labelEnd;
    qsizetype targetStart;
    qsizetype targetEnd;
    qsizetype end; // just after the closing parenthesis
};

// Position of the closing marker at or after j, or -1.
qsizetype findClose(QStringView s, qsizetype j, QStringView marker)
{
    // A single "*" closes only when no second one follows. In "*a**b*" the search starts at 1,
    // steps over the pair at 2 and closes at 5. A backtick is exempt and closes even when another
    // backtick follows.
    const bool single = marker.size() == 1;
    while (j < s.size()) {
        if (s[j] == u'\\') {
            j += 2; // an escaped character never closes a span
            continue;
        }
        if (s.mid(j).startsWith(marker)) {
            if (!single || j + 1 >= s.size() || s[j + 1] != marker[0] || marker[0] == u'`')
                return j;
            j += 2; // "**" inside an italic span neither closes nor opens it
            continue;
        }
        ++j;
    }
    return -1;
}

// Gives the first marker at i that has a closing partner and something between the two. "**hi**"
// at 0 gives the inner range 2 to 4 and the end 6. A marker whose style is already active opens
// nothing, which also limits how deep spans can nest.
std::optional<Span> matchSpan(QStringView s, qsizetype i, MdStyles active)
{
    for (const Marker &m : kMarkers) {
        if (!s.mid(i).startsWith(m.text))
            continue;
        if (active.testFlag(m.style))
            continue;
        // A single "*" that starts a run of asterisks opens nothing: "****" stays four literal asterisks
        // instead of italicising the middle pair.
        if (m.style == MdStyle::Italic && i + 1 < s.size() && s[i + 1] == u'*')
            continue;
        const qsizetype innerStart = i + m.text.size();
        const qsizetype close = findClose(s, innerStart, m.text);
        // An unclosed or empty span does not end the search, as a shorter marker later in the
        // table may still fit. When none does, the marker stays literal text.
        if (close < 0 || close == innerStart)
            continue;
        return Span{m.style, innerStart, close, close + m.text.size()};
    }
    return std::nullopt;
}

// The next position of one character at or after a position that only grows during a pass, so that
// searching again from every "[" costs one walk over the text in all.
class NextOf
{
public:
    explicit NextOf(char16_t c)
        : m_c(c)
    { }

    qsizetype find(QStringView s, qsizetype from)
    {
        // A cached position at or after `from` is still the nearest one, because `from` never
        // moves back. For the same reason -1 is final: nothing was left then, so nothing is left
        // now.
        if (m_at == kUnknown || (m_at != -1 && m_at < from))
            m_at = s.indexOf(QChar(m_c), from);
        return m_at;
    }

private:
    static constexpr qsizetype kUnknown = -2;
    char16_t m_c;
    qsizetype m_at = kUnknown;
};

struct LinkSearch
{
    NextOf open{u'['};
    NextOf close{u']'};
    NextOf paren{u')'};
};

// Matches "[label](target)" with the "[" at p. For "[a](b.c)" at 0 the label is 1 to 2, the target
// 4 to 7 and the end 8. The target is only cut out here; whether it may be opened is decided by
// safeLinkUrl().
std::optional<Link> matchLink(QStringView s, qsizetype p, LinkSearch &search)
{
    // A label holds no "[": a "]" after the next "[" belongs to that one.
    const qsizetype closeBracket = search.close.find(s, p + 1);
    const qsizetype nextOpen = search.open.find(s, p + 1);
    if (closeBracket < 0 || (nextOpen >= 0 && nextOpen < closeBracket))
        return std::nullopt;
    if (closeBracket + 1 >= s.size() || s[closeBracket + 1] != u'(')
        return std::nullopt;
    const qsizetype closeParen = search.paren.find(s, closeBracket + 2);
    if (closeParen < 0)
        return std::nullopt;
    const QStringView label = s.mid(p + 1, closeBracket - p - 1);
    const QStringView target = s.mid(closeBracket + 2, closeParen - closeBracket - 2);
    if (label.isEmpty() || label.contains(u'[') || target.contains(u' '))
        return std::nullopt;
    return Link{p + 1, closeBracket, closeBracket + 2, closeParen, closeParen + 1};
}

class Parser
{
public:
    explicit Parser(QList<MdSeg> &out)
        : m_out(out)
    { }

    void parse(QStringView s, MdStyles active)
    {
        QString buffer;
        const auto flush = [&] {
            if (!buffer.isEmpty()) {
                m_out.append(MdSeg{buffer, active, std::nullopt});
                buffer.clear();
            }
        };
        // The cached positions are indexes into this call's s, so each recursive call needs a
        // search of its own.
        LinkSearch links;
        qsizetype i = 0;
        while (i < s.size()) {
            const QChar c = s[i];
            // This must come before the link and span tests, so that an escaped marker is plain
            // text. A backslash at the very end has nothing to escape and is kept as a character.
            if (c == u'\\' && i + 1 < s.size()) {
                buffer.append(s[i + 1]);
                i += 2;
                continue;
            }
            if (c == u'[') {
                if (const auto link = matchLink(s, i, links)) {
                    flush();
                    const auto url
                        = safeLinkUrl(s.mid(link->targetStart, link->targetEnd - link->targetStart).toString());
                    // With a refused address the whole source, brackets and target included, is
                    // shown as typed, and markers inside the label are not parsed.
                    if (!url) {
                        buffer.append(s.mid(i, link->end - i));
                    } else {
                        // The label goes into its own list so that every run in it can be given
                        // the address, whatever its style. It holds no "[", so a link never nests
                        // in a link.
                        QList<MdSeg> label;
                        Parser(label).parse(s.mid(link->labelStart, link->labelEnd - link->labelStart), active);
                        for (MdSeg &seg : label) {
                            seg.link = url;
                            m_out.append(std::move(seg));
                        }
                    }
                    i = link->end;
                    continue;
                }
            }
            if (const auto span = matchSpan(s, i, active)) {
                flush();
                const QStringView inner = s.mid(span->innerStart, span->innerEnd - span->innerStart);
                // Code is taken verbatim, backslashes and markers included. Other spans recurse
                // with one more active style; as matchSpan() refuses active styles, the five
                // non-code styles bound the depth.
                if (span->style == MdStyle::Code)
                    m_out.append(MdSeg{inner.toString(), active | MdStyle::Code, std::nullopt});
                else
                    parse(inner, active | span->style);
                i = span->end;
                continue;
            }
            buffer.append(c);
            ++i;
        }
        flush();
    }

private:
    QList<MdSeg> &m_out;
};

} // namespace

bool safeScheme(const QString &target)
{
    const QString t = target.trimmed().toLower();
    return t.startsWith(u"http://") || t.startsWith(u"https://") || t.startsWith(u"tg://") || t.startsWith(u"mailto:");
}

std::optional<QString> safeLinkUrl(const QString &target)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (safeScheme(t))
        return t;
    if (!t.contains(u"://") && !t.contains(u' ') && t.contains(u'.'))
        return QStringLiteral("https://") + t;
    return std::nullopt;
}

QList<MdSeg> parseMarkdown(const QString &text)
{
    QList<MdSeg> raw;
    Parser(raw).parse(text, {});
    QList<MdSeg> merged;
    merged.reserve(raw.size());
    for (MdSeg &seg : raw) {
        if (seg.text.isEmpty())
            continue;
        // The parser can split text that looks the same: "see [x](y)" has a refused address and
        // arrives as "see " and "[x](y)", which become one run here.
        if (!merged.isEmpty() && merged.last().link == seg.link && merged.last().styles == seg.styles)
            merged.last().text += seg.text;
        else
            merged.append(std::move(seg));
    }
    return merged;
}

QString previewWithoutSpoilers(const QString &text)
{
    // Without this marker there can be no spoiler, and the text is returned as typed, with its
    // other markers. Otherwise it is rebuilt from the runs and loses them.
    if (!text.contains(u"||"))
        return text;
    QString out;
    for (const MdSeg &seg : parseMarkdown(text))
        out += seg.styles.testFlag(MdStyle::Spoiler) ? QStringLiteral("\u2022\u2022\u2022\u2022") : seg.text;
    return out;
}

QString plainPreview(const QString &text)
{
    QString flat;
    flat.reserve(text.size());
    for (const MdSeg &seg : parseMarkdown(text))
        flat += seg.styles.testFlag(MdStyle::Spoiler) ? QStringLiteral("\u2022\u2022\u2022\u2022") : seg.text;
    // A code block's own line breaks (and any run of them) become one space; the ends lose theirs.
    QString out;
    out.reserve(flat.size());
    bool pendingSpace = false;
    for (const QChar c : flat) {
        const bool lineBreak = c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
        if (lineBreak) {
            pendingSpace = true;
            continue;
        }
        // The space is added only when the next character arrives, so a run of breaks counts once.
        // "a\n\nb" and "a\n b" both give "a b", and breaks at the start give nothing.
        if (pendingSpace) {
            if (!out.isEmpty() && !out.back().isSpace() && !c.isSpace())
                out += u' ';
            pendingSpace = false;
        }
        out += c;
    }
    return out.trimmed();
}

} // namespace util
