#include "AuthText.h"

namespace auth {

namespace {

const QString kAliasDomain = QStringLiteral("googlemail.com");
const QString kMainDomain = QStringLiteral("gmail.com");

} // namespace

QString normalizeEmail(const QString &text)
{
    QString cleaned = text.trimmed().toLower();
    cleaned.replace(QChar(0xFF20), QChar(u'@'));
    static const QRegularExpression junk(
        QStringLiteral("[\\s\\x{200b}\\x{200c}\\x{200d}\\x{feff},]+"), QRegularExpression::UseUnicodePropertiesOption);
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
    static const QRegularExpression re(
        QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"), QRegularExpression::UseUnicodePropertiesOption);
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

QList<TermsSpan> termsSpans(const QString &sentence, const QString &privacyText, const QString &termsText)
{
    QList<TermsSpan> spans;
    QString rest = sentence;
    const std::pair<QString, LegalDoc> links[] = {{privacyText, LegalDoc::Privacy}, {termsText, LegalDoc::Terms}};
    for (const auto &[link, doc] : links) {
        const qsizetype at = link.isEmpty() ? -1 : rest.indexOf(link);
        if (at < 0)
            continue;
        if (at > 0)
            spans.append({rest.left(at), -1});
        spans.append({link, int(doc)});
        rest = rest.mid(at + link.size());
    }
    if (!rest.isEmpty() && !spans.isEmpty())
        spans.append({rest, -1});
    if (spans.isEmpty())
        spans.append({sentence, -1});
    return spans;
}

QString termsStyledText(const QList<TermsSpan> &spans, const QString &linkColor)
{
    QString out;
    for (const TermsSpan &span : spans) {
        if (span.doc < 0) {
            out += span.text.toHtmlEscaped();
            continue;
        }
        out += QStringLiteral("<a href=\"%1\"><font color=\"%2\">%3</font></a>")
                   .arg(span.doc == int(LegalDoc::Privacy) ? QStringLiteral("privacy") : QStringLiteral("terms"),
                       linkColor.toHtmlEscaped(), span.text.toHtmlEscaped());
    }
    return out;
}

} // namespace auth
