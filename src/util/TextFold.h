#pragma once

#include <QString>

namespace util {

// Lower-cases code point by code point without changing the length in UTF-16 code units, so that positions
// found in the folded text are positions in the original text too.
QString foldCase(QStringView text);

// True when position i splits a surrogate pair (a low surrogate right after a high one).
bool splitsSurrogatePair(QStringView text, qsizetype i);

} // namespace util
