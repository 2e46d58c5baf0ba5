/*
 * Holds the table that decides how each account operation words its failures. failureRule picks
 * the row of an operation, and textFor walks that row from the most specific text to the fallback.
 * The length refusals that the service words in English are turned into translated texts by
 * tooLongText.
 */
#include "state/auth/AccountFailures.h"

#include "l10n/L10n.h"

#include <QRegularExpression>

#include <algorithm>

namespace state {

// The pattern is tied to the start of the message only, so text after "characters" does no harm.
// "name is longer than 64 characters" gives "Имя: не длиннее 64 символов"; a field without a label
// here is called "Текст".
QString tooLongText(const QString &message)
{
    static const QRegularExpression pattern(QStringLiteral("^([a-z_ ]+) is longer than ([0-9]+) characters"));
    const auto match = pattern.match(message.trimmed());
    if (!match.hasMatch())
        return {};
    static const QHash<QString, QString> labels = {
        {QStringLiteral("bio"), QStringLiteral("О себе")},
        {QStringLiteral("name"), QStringLiteral("Имя")},
        {QStringLiteral("description"), QStringLiteral("Описание")},
    };
    const QString label = labels.value(match.captured(1), QStringLiteral("Текст"));
    return l10n::tr(label) + QStringLiteral(": ")
        + l10n::tr(QStringLiteral("не длиннее %1 символов")).arg(match.captured(2));
}

// The order matters: length refusals (code 3, INVALID_ARGUMENT) come first, then the texts by
// code, then the service's own message, then the fallback. A listed code thus hides the service's
// message, and a failure that is not gRPC goes straight to the fallback.
QString FailureRule::textFor(const AuthFailure &failure) const
{
    const auto lookUp
        = [this](const QString &text) { return lookedUp && !text.isEmpty() ? l10n::L10n::I().tr(text) : text; };
    if (failure.isGrpc() && tooLong && failure.code == 3) {
        if (const QString text = tooLongText(failure.message); !text.isEmpty())
            return text;
        // The one required free text of these operations is an appeal's.
        if (failure.message.trimmed() == QLatin1String("text is required"))
            return lookUp(QStringLiteral("Напишите, с чем не согласны"));
    }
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

// The operation's enum value is the index into this array, so the rows must stand in the order of
// AccountOp, with a new operation added at the same place in both. The trailing flags are
// lookedUp, serverMessage and tooLong, in that order.
const FailureRule &failureRule(AccountOp op)
{
    const QString noCode = QStringLiteral("Неверный код");
    static const FailureRule rules[] = {
        /* UpdateProfile  */
        {FailureStyle::ScreenError, {{{14}, kNoConnection}}, kGenericError, false, false, true},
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
        /* Report         */ {FailureStyle::Toast, {}, QStringLiteral("Не получилось"), true, true, true},
        /* Background     */ {FailureStyle::Silent, {}, {}},
        /* StaffAdmin     */
        {FailureStyle::ScreenError, {{{4, 14}, kNoConnection}, {{7, 16}, QStringLiteral("Недостаточно прав")}},
            kGenericError},
    };
    return rules[static_cast<int>(op)];
}

} // namespace state
