/*
 * Derives a stable look from a name alone: the name's bytes choose a palette entry, which fixes
 * the gradient and light shade, and its words give the initials. displayFor joins these, taking
 * the colours from a table built once.
 */
#include "util/Identity.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

namespace util {

namespace {
struct PaletteEntry
{
    const char *a;
    const char *b;
};
// The index is a byte sum modulo the size, so adding, removing or reordering entries changes the
// colours of existing names.
constexpr std::array<PaletteEntry, 7> kPalette{{
    {"#7C5CFF", "#5B3BE8"},
    {"#C05CFF", "#7C5CFF"},
    {"#5C8CFF", "#7C5CFF"},
    {"#FF8A5C", "#FF5C7A"},
    {"#FF5C9E", "#9D5CFF"},
    {"#5CC8FF", "#5B8CE8"},
    {"#34D399", "#0EA5A0"},
}};

// The first n code points of a word (an emoji counts as one).
QString firstCodePoints(const QString &word, int n)
{
    qsizetype i = 0;
    // A surrogate pair moves two units, so it is never cut in half; a lone surrogate counts as
    // one.
    for (int taken = 0; taken < n && i < word.size(); ++taken)
        i += (word[i].isHighSurrogate() && i + 1 < word.size() && word[i + 1].isLowSurrogate()) ? 2 : 1;
    return word.left(i);
}
} // namespace

int identityPaletteIndex(const QString &name)
{
    quint64 sum = 0;
    // The cast matters where char is signed: non-ASCII bytes would otherwise add as negative
    // numbers. "Al" gives 65 + 108 = 173, and 173 % 7 = 5.
    for (char byte : name.toUtf8())
        sum += static_cast<unsigned char>(byte);
    return int(sum % kPalette.size());
}

QString identityInitials(const QString &name)
{
    QStringList words;
    QString current;
    for (QChar c : name) {
        if (c.isSpace()) {
            if (!current.isEmpty())
                words.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        words.append(current);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return firstCodePoints(words.first(), 2).toUpper();
    // Middle words are skipped: "ann b lee" gives "AL".
    return (firstCodePoints(words.first(), 1) + firstCodePoints(words.last(), 1)).toUpper();
}

QString identityLighten(const QString &hexColor)
{
    const QString digits = hexColor.startsWith(u'#') ? hexColor.mid(1) : hexColor;
    bool ok = false;
    const uint rgb = digits.toUInt(&ok, 16);
    if (!ok || digits.size() != 6)
        return QStringLiteral("#000000");
    QString out = QStringLiteral("#");
    for (int shift : {16, 8, 0}) {
        const int c = int((rgb >> shift) & 0xFF);
        // Moves each channel 45% of the way to white: 0x7C is 124, plus 131 * 0.45 gives 182.95,
        // rounded to 183 or b7.
        const int v = std::clamp(int(std::round(c + (255 - c) * 0.45)), 0, 255);
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0'));
    }
    return out;
}

Identity displayFor(const QString &name)
{
    // The gradient and the light shade follow the palette entry alone: each is made once, not for every row
    // drawn.
    struct Look
    {
        QString gradient;
        QString light;
    };
    // A function-local static is initialised once, on the first call, even when threads race for
    // it.
    static const std::array<Look, kPalette.size()> looks = [] {
        std::array<Look, kPalette.size()> made;
        for (size_t i = 0; i < kPalette.size(); ++i) {
            const PaletteEntry &p = kPalette[i];
            made[i].gradient
                = QStringLiteral("linear-gradient(135deg,%1,%2)").arg(QLatin1String(p.a), QLatin1String(p.b));
            made[i].light = identityLighten(QLatin1String(p.a));
        }
        return made;
    }();
    const Look &look = looks[size_t(identityPaletteIndex(name))];
    Identity id;
    id.gradient = look.gradient;
    id.initials = identityInitials(name);
    id.light = look.light;
    return id;
}

} // namespace util
