#pragma once

#include "features/legal/LegalText.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <utility>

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

// The legal documents and the consent sentence's spans live with the legal pages.
using legal::LegalDoc;
using legal::TermsSpan;
using legal::termsSpans;
using legal::termsStyledText;

// The avatar picker's look for a display name: the gradient entry (h = h × 31 + code unit, mod 2^31, over
// the UTF-16 code units, then mod 10; an empty name takes entry 0) and the initial ("?" for an empty name).
int avatarGradientIndex(const QString &name);
// Entry `index` of the ten gradients: from (top left) and to (bottom right), "#RRGGBB".
std::pair<QString, QString> avatarGradient(int index);
QString avatarInitial(const QString &name);

} // namespace auth
