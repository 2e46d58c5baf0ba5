#pragma once

// What each operation of the server client shows for a failure, derived from its Result in one place:
// the table in FailureStyle.cpp names every operation's style, and the adapters below turn a Result
// into the shape the operation's callers get (a value or ServiceError, nothing, an empty list, a bool,
// a status word, a ServiceRefused). A session that went away gives nothing and logs nothing.
#include "services/ServiceErrors.h"
#include "services/ServiceResults.h"
#include "services/result/Result.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <string_view>

namespace services {

enum class OnFailure {
    Pass, // thrown to the caller as ServiceError, unlogged
    LogPass, // logged, then thrown as ServiceError
    Nothing, // the caller gets nothing (none, an empty list or page, false, or just completion)
    LogNothing, // logged; the caller gets nothing
};

// The style of a named operation ("editMessage", "fetchGuilds" ...). Every operation has a row.
OnFailure onFailureOf(std::string_view operation);

// Applies the operation's style to a failed result: logs when the style says so, throws ServiceError
// when it says so. A closed session is never logged, but a throwing style still throws (the caller must
// not take it for success).
void applyFailure(const char *operation, Status status, int code, const QString &message, bool closed = false);
template <typename T> void applyFailure(const char *operation, const Result<T> &result)
{
    if (!result.ok())
        applyFailure(operation, result.status, result.code, result.message, result.isClosed());
}

ServiceError toServiceError(int code, const QString &message);

namespace styled {

// The value; a failure is thrown (Pass, LogPass) — also for a closed session, as ServiceError.
template <typename T> QCoro::Task<T> value(const char *operation, QCoro::Task<Result<T>> task)
{
    Result<T> result = co_await std::move(task);
    applyFailure(operation, result);
    if (!result.ok())
        throw toServiceError(result.code, result.message);
    co_return std::move(*result.value);
}

// Completion; a failure is thrown or logged as the style says.
QCoro::Task<void> done(const char *operation, QCoro::Task<VoidResult> task);
// Whether it worked; a failure may be logged.
QCoro::Task<bool> succeeded(const char *operation, QCoro::Task<VoidResult> task);

// The value or nothing.
template <typename T> QCoro::Task<std::optional<T>> orNone(const char *operation, QCoro::Task<Result<T>> task)
{
    Result<T> result = co_await std::move(task);
    applyFailure(operation, result);
    if (!result.ok())
        co_return std::nullopt;
    co_return std::move(*result.value);
}
// The same for operations whose success may itself carry nothing.
template <typename T>
QCoro::Task<std::optional<T>> orNone(const char *operation, QCoro::Task<Result<std::optional<T>>> task)
{
    Result<std::optional<T>> result = co_await std::move(task);
    applyFailure(operation, result);
    if (!result.ok())
        co_return std::nullopt;
    co_return std::move(*result.value);
}

// The value or its empty form (an empty list or page).
template <typename T> QCoro::Task<T> orEmpty(const char *operation, QCoro::Task<Result<T>> task)
{
    Result<T> result = co_await std::move(task);
    applyFailure(operation, result);
    if (!result.ok())
        co_return T{};
    co_return std::move(*result.value);
}

// Answers of the username setters: nothing on success, else "taken" (6), "invalid" (3) or "error".
QCoro::Task<std::optional<QString>> usernameWord(QCoro::Task<VoidResult> task);
// Answer of member removal: nothing on success, else "owner" (9) or "error".
QCoro::Task<std::optional<QString>> removalWord(QCoro::Task<VoidResult> task);

// A ring signal: the failure of "ring" and "invite" reaches the caller, any other kind is ignored.
QCoro::Task<void> ring(QString kind, QCoro::Task<VoidResult> task);

// A send: the message, or nothing with one line ("(offline?)" when the call never reached the service).
QCoro::Task<std::optional<model::Message>> sendText(QCoro::Task<Result<model::Message>> task);

// Translation: an unavailable service (14) gives the unavailable result (ok false); other failures nothing.
QCoro::Task<std::optional<TranslationResult>> translation(QCoro::Task<Result<TranslationResult>> task);

// Group creation: a refusal with a text becomes ServiceRefused; a bare refusal, or a call that never
// reached the service, is thrown as ServiceError.
template <typename T> QCoro::Task<T> groupCreation(QCoro::Task<Result<T>> task)
{
    Result<T> result = co_await std::move(task);
    if (result.ok())
        co_return std::move(*result.value);
    if (!result.message.isEmpty() && !result.unreached() && !result.isClosed())
        throw ServiceRefused(result.message);
    throw toServiceError(result.code, result.message);
}

// Guild creation: a refusal with a text becomes ServiceRefused; a bare refusal gives nothing quietly; a
// call that never reached the service gives nothing with one line.
template <typename T> QCoro::Task<std::optional<T>> guildCreation(QCoro::Task<Result<T>> task)
{
    Result<T> result = co_await std::move(task);
    if (result.ok())
        co_return std::move(*result.value);
    if (result.isClosed())
        co_return std::nullopt;
    if (result.unreached()) {
        applyFailure("createGuild", result);
        co_return std::nullopt;
    }
    if (!result.message.isEmpty())
        throw ServiceRefused(result.message);
    co_return std::nullopt;
}

} // namespace styled

} // namespace services
