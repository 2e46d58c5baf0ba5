/*
 * Pure text and geometry helpers for the composer: they take values, return new ones and touch no
 * field. wrapSelection() first settles which range is meant, asking wordAround() when the
 * selection is collapsed, then either strips markers already there or adds them. The returned
 * selection lets the same call undo itself for a plain marker pair.
 */
#include "features/composer/InputFormat.h"

#include <algorithm>

namespace composer {

bool isWordChar(const QString &text, int pos)
{
    // Positions outside the text count as no word character, which is what stops the loops in
    // wordAround() at both ends.
    if (pos < 0 || pos >= text.size())
        return false;
    const char16_t c = text[pos].unicode();
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-' || c == u'_'
        || (c >= 0x0400 && c <= 0x052F);
}

std::optional<std::pair<int, int>> wordAround(const QString &text, int pos)
{
    // A caret touching either edge of a word still finds it: in "ab cd", position 2 gives {0, 2}.
    // Between two spaces neither loop moves and there is no word.
    int start = pos;
    int end = pos;
    while (isWordChar(text, start - 1))
        --start;
    while (isWordChar(text, end))
        ++end;
    if (start >= end)
        return std::nullopt;
    return std::pair{start, end};
}

FieldText wrapSelection(const FieldText &field, const QString &open, const QString &close)
{
    const QString &text = field.text;
    const int length = int(text.size());
    int s = field.selStart;
    int e = field.selEnd;
    // A negative bound means no known selection and is taken as a caret at the end of the text.
    if (s < 0 || e < 0)
        s = e = length;
    if (s > e)
        std::swap(s, e);
    if (s == e) {
        if (auto word = wordAround(text, std::clamp(s, 0, length))) {
            s = word->first;
            e = word->second;
        }
    }
    s = std::clamp(s, 0, length);
    e = std::clamp(e, 0, length);
    const QString inner = text.mid(s, e - s);
    const int lo = int(open.size());
    const int lc = int(close.size());

    // Markers just outside the range are removed. With "**", a caret in "hi" of "say hi" gives
    // "say **hi**" with 6 to 8 selected; a second call finds the markers at 4 and 8 and returns
    // "say hi" with 4 to 6 selected.
    if (!inner.isEmpty() && s >= lo && e + lc <= length && text.mid(s - lo, lo) == open && text.mid(e, lc) == close) {
        QString out = text;
        out.replace(s - lo, e + lc - (s - lo), inner);
        return {out, s - lo, s - lo + int(inner.size())};
    }
    // Here the markers were selected along with the text. The size check keeps one run of
    // characters from serving as both ends: "***" starts and ends with "**" but is too short for a
    // pair.
    if (!inner.isEmpty() && inner.size() >= lo + lc && inner.startsWith(open) && inner.endsWith(close)) {
        const QString bare = inner.mid(lo, inner.size() - lo - lc);
        QString out = text;
        out.replace(s, e - s, bare);
        return {out, s, s + int(bare.size())};
    }
    QString out = text;
    out.replace(s, e - s, open + inner + close);
    // For a link, the address part is selected so that typing replaces it. Wrapping "hi" at 0 with
    // "[" and "](url)" gives "[hi](url)" and selects 5 to 8.
    if (close.startsWith(QStringLiteral("](")) && close.endsWith(QLatin1Char(')')) && close.size() > 3) {
        const int at = s + lo + int(inner.size()) + 2;
        return {out, at, at + lc - 3};
    }
    return {out, s + lo, s + lo + int(inner.size())};
}

std::optional<QString> formatMarker(int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return std::nullopt;
    switch (key) {
    case Qt::Key_B:
        return QStringLiteral("**");
    case Qt::Key_I:
        return QStringLiteral("*");
    case Qt::Key_U:
        return QStringLiteral("__");
    default:
        return std::nullopt;
    }
}

std::optional<MenuPlace> placeInputMenu(double x, double y, double w, double h)
{
    if (w <= 0 || h <= 0)
        return std::nullopt;
    MenuPlace place;
    // 232 is the menu's 224 px plus an 8 px margin. The inner max keeps the upper bound from
    // falling below 8 in a narrow overlay, as std::clamp needs ordered bounds.
    place.left = std::clamp(x, 8.0, std::max(8.0, w - 232));
    if (y <= h / 2) {
        place.top = std::clamp(y, 8.0, std::max(8.0, h - 8));
    } else {
        place.upward = true;
        place.bottomGap = std::clamp(h - y, 8.0, std::max(8.0, h - 8));
    }
    return place;
}

} // namespace composer
