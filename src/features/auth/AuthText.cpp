#include "AuthText.h"

#include <algorithm>

namespace auth {

namespace {

const QString kAliasDomain = QStringLiteral("googlemail.com");
const QString kMainDomain = QStringLiteral("gmail.com");

// White space as the address rules know it, written out for both the clean-up and the check, so the check never
// refuses a character the clean-up kept: PCRE's \s also takes U+180E, which is no longer white space in Unicode.
// With it the zero-width characters and the byte-order mark, which an address never holds either.
const QString kSpaceClass = QStringLiteral("\\t\\n\\v\\f\\r \\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200d}"
                                           "\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}");

} // namespace

QString normalizeEmail(const QString &text)
{
    QString cleaned = text.trimmed().toLower();
    cleaned.replace(QChar(0xFF20), QChar(u'@'));
    static const QRegularExpression junk(QLatin1Char('[') + kSpaceClass + QStringLiteral(",]+"));
    cleaned.remove(junk);

    const qsizetype at = cleaned.lastIndexOf(QChar(u'@'));
    if (at <= 0 || at == cleaned.size() - 1)
        return cleaned;
    QString local = cleaned.left(at);
    QString domain = cleaned.mid(at + 1);
    static const QRegularExpression edgeDots(QStringLiteral("^\\.+|\\.+$"));
    domain.remove(edgeDots);
    if (domain == kAliasDomain)
        domain = kMainDomain;
    if (domain == kMainDomain) {
        // A second at sign belongs to no mailbox: leave the text as typed so it stays invalid, rather than
        // cutting "a+x@y" down to a valid "a".
        if (local.contains(QChar(u'@')))
            return cleaned;
        const qsizetype plus = local.indexOf(QChar(u'+'));
        if (plus >= 0)
            local.truncate(plus);
        local.remove(QChar(u'.'));
        // Nothing left of the mailbox: no address, rather than the alias kept as if it were one.
        if (local.isEmpty())
            return QStringLiteral("@") + domain;
    }
    return local + QChar(u'@') + domain;
}

const QRegularExpression &kEmailRe()
{
    static const QString part = QStringLiteral("[^") + kSpaceClass + QStringLiteral("@]+");
    static const QRegularExpression re(
        QLatin1Char('^') + part + QLatin1Char('@') + part + QStringLiteral("\\.") + part + QLatin1Char('$'));
    return re;
}

bool isEmailValid(const QString &text)
{
    return kEmailRe().match(normalizeEmail(text)).hasMatch();
}

QString normalizeTag(const QString &text)
{
    QString t = text.trimmed().toLower();
    if (t.startsWith(QChar(u'@')))
        t = t.mid(1).trimmed();
    return t;
}

bool isValidTag(const QString &text)
{
    const QString t = normalizeTag(text);
    if (t.isEmpty())
        return true;
    if (t.size() < 3 || t.size() > 32)
        return false;
    static const QRegularExpression allowed(QStringLiteral("^[a-z0-9_]+$"));
    return allowed.match(t).hasMatch();
}

QString codeDigits(const QString &text, int length)
{
    QString digits;
    for (const QChar c : text) {
        if (digits.size() >= length)
            break;
        if (c >= QChar(u'0') && c <= QChar(u'9'))
            digits += c;
    }
    return digits;
}

int avatarGradientIndex(const QString &name)
{
    quint64 h = 0;
    for (const QChar c : name)
        h = (h * 31 + c.unicode()) % (quint64(1) << 31);
    return int(h % 10);
}

std::pair<QString, QString> avatarGradient(int index)
{
    static const std::pair<const char *, const char *> table[] = {{"#7C5CFF", "#5B3BE8"}, {"#FF6B6B", "#EE5A24"},
        {"#34C759", "#0A8F3C"}, {"#007AFF", "#0055D4"}, {"#FF9500", "#E67E00"}, {"#AF52DE", "#8E44AD"},
        {"#FF2D55", "#C0392B"}, {"#5AC8FA", "#2980B9"}, {"#FFCC00", "#F39C12"}, {"#30D5C8", "#16A085"}};
    const auto &entry = table[std::clamp(index, 0, 9)];
    return {QString::fromLatin1(entry.first), QString::fromLatin1(entry.second)};
}

QString avatarInitial(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // A surrogate pair is one character.
    const qsizetype n = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(n).toUpper();
}

} // namespace auth
