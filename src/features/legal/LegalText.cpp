/*
 * Maps each document to its title, asset and web path, checks loaded text, and builds the consent
 * sentence in two steps: termsSpans cuts it into plain and linked pieces, then termsStyledText
 * turns these into markup.
 */
#include "LegalText.h"

#include "l10n/L10n.h"

namespace legal {

QString legalTitle(LegalDoc doc)
{
    return l10n::tr(doc == LegalDoc::Privacy ? QStringLiteral("Политика конфиденциальности")
                                             : QStringLiteral("Условия использования"));
}

QString legalAssetPath(LegalDoc doc)
{
    return doc == LegalDoc::Privacy ? QStringLiteral("assets/legal/privacy.md")
                                    : QStringLiteral("assets/legal/terms.md");
}

QString legalPublicPath(LegalDoc doc)
{
    return doc == LegalDoc::Privacy ? QStringLiteral("/legal/privacy/") : QStringLiteral("/legal/terms/");
}

bool isLegalMarkdown(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    // Empty or blank text is no document.
    if (start == text.size())
        return false;
    const QString body = text.mid(start);
    const QString head = body.left(160).toLower();
    if (head.contains(QLatin1String("<!doctype")) || head.contains(QLatin1String("<html")))
        return false;
    return body.startsWith(u'#') || body.startsWith(QStringLiteral("Политика"))
        || body.startsWith(QStringLiteral("Условия"));
}

QList<TermsSpan> termsSpans(const QString &sentence, const QString &privacyText, const QString &termsText)
{
    QList<TermsSpan> spans;
    QString rest = sentence;
    const std::pair<QString, LegalDoc> links[] = {{privacyText, LegalDoc::Privacy}, {termsText, LegalDoc::Terms}};
    for (const auto &[link, doc] : links) {
        // indexOf finds an empty string at 0, which would yield a link without text, so an empty
        // link text counts as missing.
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
    // With no link found the whole sentence is one plain span, so the result is never empty, even
    // for an empty sentence.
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
        // The three values are filled in by one arg() call, so a "%1" inside a text is not
        // replaced in turn.
        out += QStringLiteral("<a href=\"%1\" style=\"color:%2;text-decoration:none;font-weight:600\">%3</a>")
                   .arg(span.doc == int(LegalDoc::Privacy) ? QStringLiteral("privacy") : QStringLiteral("terms"),
                       linkColor.toHtmlEscaped(), span.text.toHtmlEscaped());
    }
    return out;
}

} // namespace legal
