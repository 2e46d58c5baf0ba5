/*
 * Rethrows the current exception to learn its type; with none active, throw ends the process.
 */
#include "util/ErrorText.h"

#include <exception>

namespace util {

QString currentErrorText()
{
    try {
        throw;
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace util
