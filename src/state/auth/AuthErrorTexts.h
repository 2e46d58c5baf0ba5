#pragma once

#include "services/result/Result.h"

#include <QString>

namespace state {

// A failed account call as the sign-in texts read it: the gRPC code (services::kNoGrpcCode when the call
// never got a status) and the service's message.
struct AuthFailure
{
    int code = services::kNoGrpcCode;
    QString message;

    bool isGrpc() const { return code >= 0; }
    template <typename T> static AuthFailure of(const services::Result<T> &result)
    {
        return AuthFailure{result.code, result.message};
    }
};

// The generic text, never looked up.
inline const QString kGenericError = QStringLiteral("Что-то пошло не так. Попробуйте ещё раз");
inline const QString kNoConnection = QStringLiteral("Нет соединения с сервером");
// The stored session could not be read because the keyring stayed locked.
inline const QString kKeyringLockedHint
    = QStringLiteral("Сохранённый вход недоступен: хранилище паролей не разблокировано. Войдите снова");
// Completes "Укажите почту в формате ".
inline const QString kSampleEmail = QStringLiteral("name@example.com");

// The service's message trimmed, or the fallback when it is blank.
QString statusMessageOr(const AuthFailure &failure, const QString &fallback);
// Login refusals.
QString loginError(const AuthFailure &failure);
// Calls that carry the captcha options.
QString mapAuthLimitOrCaptchaError(const AuthFailure &failure);
QString mapPasswordResetRequestError(const AuthFailure &failure);
QString mapPasswordResetConfirmError(const AuthFailure &failure);
QString mapRegisterError(const AuthFailure &failure);
QString mapRegisterInvalidArgument(const QString &message);
// "Пароль: не длиннее 72 символов" or "Пароль: минимум N символов" from the service's message.
QString passwordRule(const QString &message);
// True for a refused stored session: code 5, 7 or 16 that is not the permanent ban.
bool meErrorClearsSession(const AuthFailure &failure);
bool isPermanentBan(const AuthFailure &failure);

} // namespace state
