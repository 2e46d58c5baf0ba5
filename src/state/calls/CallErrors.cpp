#include "state/calls/CallErrors.h"

#include "l10n/L10n.h"

namespace state {

namespace {

// The Russian source text; the caller gets it in the interface language.
QString callErrorKey(int grpcCode, const QString &message)
{
    const QString m = message.toLower();
    if (grpcCode != services::kNoGrpcCode) {
        switch (grpcCode) {
        case 7:
            if (m.contains(QLatin1String("accept call")) || m.contains(QLatin1String("does not accept")))
                return QStringLiteral("Пользователь не принимает звонки");
            if (m.contains(QLatin1String("block")))
                return QStringLiteral("Вы не можете позвонить этому пользователю");
            if (m.contains(QLatin1String("calls are disabled")) || m.contains(QLatin1String("disabled")))
                return QStringLiteral("Звонки отключены в этой группе");
            return QStringLiteral("Звонок недоступен");
        case 8:
            return QStringLiteral("Слишком много попыток. Попробуйте позже");
        case 14:
            return QStringLiteral("Нет связи с сервером. Проверьте соединение");
        case 16:
            return QStringLiteral("Войдите в аккаунт, чтобы звонить");
        default:
            return QStringLiteral("Не удалось начать звонок");
        }
    }
    if (m.contains(QLatin1String("limit exceeded")) || m.contains(QLatin1String("quota"))
        || m.contains(QLatin1String("contact the project owner")))
        return QStringLiteral("Сервер звонков исчерпал лимит минут по тарифу. Звонки не будут работать, пока "
                              "владелец проекта не продлит план.");
    return QStringLiteral("Не удалось связаться с сервером звонков. Проверьте соединение");
}

} // namespace

QString friendlyCallError(int grpcCode, const QString &message)
{
    return l10n::tr(callErrorKey(grpcCode, message));
}

} // namespace state
