#include "util/TextFold.h"

namespace util {

namespace {

// Simple lower case of one code point. U+0130 has only a two-code-point lower case ("i" and a combining
// dot), which QChar leaves alone; its first code point keeps the length and lets "i" find it.
char32_t lowerOf(char32_t cp)
{
    if (cp == 0x0130)
        return u'i';
    return QChar::toLower(cp);
}

} // namespace

QString foldCase(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, text[i + 1]);
            const char32_t lower = lowerOf(cp);
            if (QChar::requiresSurrogates(lower)) {
                dst[i] = QChar(QChar::highSurrogate(lower));
                dst[i + 1] = QChar(QChar::lowSurrogate(lower));
            } else {
                dst[i] = c;
                dst[i + 1] = text[i + 1];
            }
            i += 2;
            continue;
        }
        const char32_t lower = lowerOf(char32_t(c.unicode()));
        dst[i] = QChar::requiresSurrogates(lower) ? c : QChar(char16_t(lower));
        ++i;
    }
    return out;
}

bool splitsSurrogatePair(QStringView text, qsizetype i)
{
    return i > 0 && i < text.size() && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate();
}

} // namespace util
