#pragma once

// What each operation of the server client shows for a failure, read from one table (FailureStyle.cpp):
// whether the failure reaches the caller or becomes nothing, whether it prints its line, and the status
// words of the operations answered with a word. Callers hold the operation's Result; nothing here throws.
// A session that went away gives nothing and logs nothing.
#include "services/result/Result.h"

#include <QString>

#include <optional>
#include <string_view>

namespace services {

enum class OnFailure {
    Pass, // the failure reaches the caller, unlogged
    LogPass, // logged, and the failure reaches the caller
    Nothing, // the caller gets nothing (none, an empty list or page, false, or just completion)
    LogNothing, // logged; the caller gets nothing
};

// The style of a named operation ("editMessage", "fetchGuilds" ...). Every operation has a row.
OnFailure onFailureOf(std::string_view operation);

// Whether a failure of the operation reaches its caller (Pass, LogPass) rather than becoming nothing.
bool failurePasses(std::string_view operation);

// Prints the one line the operation's style prescribes for a failure (a send that never reached the
// service is marked "(offline?)"); nothing for a success or a closed session.
void logFailure(const char *operation, Status status, int code, const QString &message, bool unreached);
template <typename T> void logFailure(const char *operation, const Result<T> &result)
{
    if (!result.ok() && !result.isClosed())
        logFailure(operation, result.status, result.code, result.message, result.unreached());
}

// The status word of an operation answered with one ("taken", "invalid", "owner"; "error" for any other
// failure); none on success and for operations without words.
std::optional<QString> failureWord(std::string_view operation, const VoidResult &result);

} // namespace services
