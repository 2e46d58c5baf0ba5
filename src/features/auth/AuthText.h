#pragma once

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

} // namespace auth
