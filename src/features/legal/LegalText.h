#pragma once

#include <QList>
#include <QString>

namespace legal {

// The two legal documents, in this order.
enum class LegalDoc { Privacy = 0, Terms = 1 };

// The translated title of a document.
QString legalTitle(LegalDoc doc);
// The document's resource path ("assets/legal/privacy.md") and its page on the public web site
// ("/legal/privacy/").
QString legalAssetPath(LegalDoc doc);
QString legalPublicPath(LegalDoc doc);

// Whether a loaded asset is a legal Markdown document and not, say, an HTML page delivered in its place: it
// starts (after white space) with "#", "Политика" or "Условия", and its first 160 characters hold no
// "<!doctype" or "<html" in any letter case.
bool isLegalMarkdown(const QString &text);

// A piece of the consent sentence: plain, or the link to one document.
struct TermsSpan
{
    QString text;
    int doc = -1; // -1 plain, else a LegalDoc
    bool operator==(const TermsSpan &) const = default;
};

// Cuts the sentence at the privacy link text, then at the terms link text after it; a link text missing, or
// standing before the previous link, stays plain.
QList<TermsSpan> termsSpans(const QString &sentence, const QString &privacyText, const QString &termsText);
// The spans as styled text for a view: plain parts escaped, links as "privacy" and "terms".
QString termsStyledText(const QList<TermsSpan> &spans, const QString &linkColor);

} // namespace legal
