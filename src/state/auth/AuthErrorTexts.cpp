/*
 * Turns a failed account call into the text a sign-in screen shows, choosing by gRPC code and,
 * where one code covers several causes, by words in the service's message. The registration and
 * password reset mappers handle the codes that mean something special to their call and pass the
 * rest to mapAuthLimitOrCaptchaError, which ends in the generic text. Login has its own table
 * without that fallback. The last two functions return decisions, not texts: whether a failure is
 * a permanent ban and whether it ends the stored session.
 */
#include "state/auth/AuthErrorTexts.h"

#include "l10n/L10n.h"
#include "services/ServiceErrors.h"
#include "state/auth/AccountFailures.h"

#include <QRegularExpression>

namespace state {

namespace {

QString tr(const QString &text)
{
    return l10n::L10n::I().tr(text);
}

} // namespace

QString statusMessageOr(const AuthFailure &failure, const QString &fallback)
{
    const QString trimmed = failure.message.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString loginError(const AuthFailure &failure)
{
    switch (failure.code) {
    // These three codes share one text and the service's message is dropped, while codes 8 and 9
    // below show that message when it is not blank.
    case 3:
    case 7:
    case 16:
        return QStringLiteral("Неверная почта или пароль");
    case 4:
    case 14:
        return kNoConnection;
    case 5:
        return QStringLiteral("Нет аккаунта с такой почтой");
    case 8:
        return statusMessageOr(failure, QStringLiteral("Слишком много запросов — попробуйте позже"));
    case 9:
        return statusMessageOr(failure, QStringLiteral("Это новое устройство. Обновите приложение и войдите снова."));
    // A call that never got a status has a negative code and lands here, so it reads as the
    // generic error and not as a lost connection.
    default:
        return kGenericError;
    }
}

QString mapAuthLimitOrCaptchaError(const AuthFailure &failure)
{
    switch (failure.code) {
    case 4:
    case 14:
        return kNoConnection;
    case 7:
        return statusMessageOr(failure, tr(QStringLiteral("Проверка не пройдена — попробуйте ещё раз")));
    case 8:
        return statusMessageOr(failure, tr(QStringLiteral("Слишком много запросов — попробуйте позже")));
    default:
        return kGenericError;
    }
}

QString mapPasswordResetRequestError(const AuthFailure &failure)
{
    switch (failure.code) {
    // This must be caught before the shared mapper, which has no case for code 3 and would give
    // the generic text.
    case 3:
        return tr(QStringLiteral("Укажите почту в формате ") + kSampleEmail);
    case 9:
        return statusMessageOr(failure,
            tr(QStringLiteral("Не удалось отправить письмо на эту почту. Проверьте адрес и папку «Спам», либо "
                              "используйте другую почту")));
    default:
        return mapAuthLimitOrCaptchaError(failure);
    }
}

QString mapPasswordResetConfirmError(const AuthFailure &failure)
{
    switch (failure.code) {
    case 3:
        return passwordRule(failure.message);
    // Code 4 means an expired reset code here, so it must not reach the shared mapper, which reads
    // it as no connection. Code 14 still gets the connection text there.
    case 4:
        return statusMessageOr(failure, tr(QStringLiteral("Код истёк — запросите новый")));
    case 8:
        return statusMessageOr(failure, tr(QStringLiteral("Слишком много попыток — запросите новый код")));
    case 16:
        return tr(QStringLiteral("Неверный код"));
    default:
        return mapAuthLimitOrCaptchaError(failure);
    }
}

QString mapRegisterError(const AuthFailure &failure)
{
    switch (failure.code) {
    case 3:
        return mapRegisterInvalidArgument(failure.message);
    // One code covers a reserved tag, a taken tag and a taken e-mail, so the message decides.
    // "reserved" is tested before "tag" because a message such as "tag is reserved" holds both
    // words; a message with neither is taken to be about the e-mail.
    case 6: {
        const QString lower = failure.message.toLower();
        if (lower.contains(QStringLiteral("reserved")))
            return tr(QStringLiteral("Этот тег зарезервирован — выберите другой"));
        if (lower.contains(QStringLiteral("tag")))
            return tr(QStringLiteral("Этот тег уже занят"));
        return tr(QStringLiteral("Почта уже занята"));
    }
    case 9:
        return statusMessageOr(failure,
            tr(QStringLiteral("Не удалось отправить письмо на эту почту. Проверьте адрес или используйте другую")));
    default:
        return mapAuthLimitOrCaptchaError(failure);
    }
}

QString mapRegisterInvalidArgument(const QString &message)
{
    // First match wins: "username" contains "name" and "accepted_terms" contains "terms".
    const QString lower = message.toLower();
    // The words are compared with the lowercased copy, so each word passed in must be lowercase
    // itself.
    const auto has = [&](const char *word) { return lower.contains(QLatin1String(word)); };
    if (has("accepted_terms") || has("terms"))
        return tr(QStringLiteral("Чтобы создать аккаунт, примите условия использования"));
    // passwordRule gets the original message, since it reads the length out of it.
    if (has("password"))
        return passwordRule(message);
    if (has("email"))
        return tr(QStringLiteral("Укажите почту в формате ") + kSampleEmail);
    if (has("tag") || has("username"))
        return tr(QStringLiteral("Тег: 3–32 символа, латиница, цифры и _"));
    // Must stay ahead of the plain "name" test, which would otherwise report an overlong name as a
    // missing one.
    if (has("name") && has("longer than"))
        return tooLongText(message);
    if (has("name"))
        return tr(QStringLiteral("Отображаемое имя — обязательно"));
    return tr(QStringLiteral("Не получилось создать аккаунт. Проверьте имя, тег, почту и пароль"));
}

QString passwordRule(const QString &message)
{
    // Tested before the digits are read: "at most 72" would otherwise come out as a minimum of 72.
    if (message.contains(QLatin1String("at most")))
        return tr(QStringLiteral("Пароль: не длиннее 72 символов"));
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const auto match = digits.match(message);
    // The first run of digits is the minimum: "at least 10 characters" gives 10, and a message
    // without digits gives 8.
    const QString count = match.hasMatch() ? match.captured(0) : QStringLiteral("8");
    return tr(QStringLiteral("Пароль: минимум ") + count + QStringLiteral(" символов"));
}

bool isPermanentBan(const AuthFailure &failure)
{
    return failure.isGrpc() && services::isPermanentBanError(failure.code, failure.message);
}

bool meErrorClearsSession(const AuthFailure &failure)
{
    // A permanent ban keeps the session although its code may be one of those below. A failure
    // without a status, or with a code such as 14, keeps it too, so a lost connection does not
    // sign the user out.
    if (!failure.isGrpc() || isPermanentBan(failure))
        return false;
    return failure.code == 5 || failure.code == 7 || failure.code == 16;
}

} // namespace state
