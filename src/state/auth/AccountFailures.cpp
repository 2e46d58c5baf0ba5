#include "state/auth/AccountFailures.h"

#include "l10n/L10n.h"

#include <algorithm>

namespace state {

QString FailureRule::textFor(const AuthFailure &failure) const
{
    const auto lookUp
        = [this](const QString &text) { return lookedUp && !text.isEmpty() ? l10n::L10n::I().tr(text) : text; };
    if (failure.isGrpc()) {
        for (const auto &[codes, text] : byCode) {
            if (std::find(codes.begin(), codes.end(), failure.code) != codes.end())
                return lookUp(text);
        }
        if (serverMessage && !failure.message.trimmed().isEmpty())
            return failure.message.trimmed();
    }
    return lookUp(fallback);
}

const FailureRule &failureRule(AccountOp op)
{
    const QString noCode = QStringLiteral("Неверный код");
    static const FailureRule rules[] = {
        /* UpdateProfile  */ {FailureStyle::ScreenError, {{{14}, kNoConnection}}, kGenericError},
        /* EnrollTotp     */ {FailureStyle::ScreenError, {{{14}, kNoConnection}}, kGenericError},
        /* ConfirmTotp    */ {FailureStyle::ScreenError, {{{14}, kNoConnection}}, noCode},
        /* DisableTotp    */ {FailureStyle::ScreenError, {{{14}, kNoConnection}}, noCode},
        /* ChangePassword */
        {FailureStyle::Answer,
            {{{3}, QStringLiteral("Пароль слишком короткий")}, {{7}, QStringLiteral("Неверный текущий пароль")},
                {{14}, kNoConnection}},
            QStringLiteral("Не удалось изменить пароль")},
        /* DeleteAccount  */
        {FailureStyle::Answer, {{{7}, QStringLiteral("Неверный пароль")}, {{14}, kNoConnection}},
            QStringLiteral("Не удалось удалить аккаунт")},
        /* Read           */ {FailureStyle::Answer, {}, {}},
        /* RevokeSession  */ {FailureStyle::Toast, {}, QStringLiteral("Не удалось завершить сессию"), true},
        /* Report         */ {FailureStyle::Toast, {}, QStringLiteral("Не получилось"), true, true},
        /* Background     */ {FailureStyle::Silent, {}, {}},
        /* StaffAdmin     */
        {FailureStyle::ScreenError, {{{4, 14}, kNoConnection}, {{7, 16}, QStringLiteral("Недостаточно прав")}},
            kGenericError},
    };
    return rules[static_cast<int>(op)];
}

} // namespace state
