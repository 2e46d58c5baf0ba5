#pragma once

#include <QString>

namespace util {

// The text of the exception being handled (its what(), or "unknown error"), for a failure's log line.
// Call it only inside a catch block.
QString currentErrorText();

} // namespace util
