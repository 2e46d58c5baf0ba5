#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace auth {

// The form an e-mail address is compared and sent in: trimmed, lower-case, stray separators removed, and the
// big free provider's aliases folded into one mailbox.
QString normalizeEmail(const QString &text);
// "^[^\s@]+@[^\s@]+\.[^\s@]+$", built once.
const QRegularExpression &kEmailRe();
bool isEmailValid(const QString &text);

// The tag as searched: trimmed, lower-case, one leading at sign dropped.
QString normalizeTag(const QString &text);
// Empty (the tag is optional) or 3 to 32 of a-z, 0-9 and "_".
bool isValidTag(const QString &text);

// What a code box row keeps of any text that enters it, typed or pasted: the digits, at most `length`.
QString codeDigits(const QString &text, int length = 6);

// The two legal documents, in this order.
enum class LegalDoc { Privacy = 0, Terms = 1 };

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

} // namespace auth
