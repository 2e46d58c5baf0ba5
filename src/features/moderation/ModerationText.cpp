/*
 * Turns the service's codes and times into display text by handing them to shared label helpers,
 * except for the kind labels, which are chosen here.
 */
#include "features/moderation/ModerationText.h"

#include "state/auth/NoticeAppeals.h"
#include "util/StaffAccess.h"

namespace moderation {

QString ModerationText::category(const QString &code)
{
    return util::staffCategoryLabel(code);
}

QString ModerationText::action(const QString &code)
{
    return util::staffActionLabel(code);
}

QString ModerationText::kind(const QString &code)
{
    // Matching is exact and case-sensitive: "chat" gives "Чат", while "Chat" reaches the last
    // return and is shown as "Chat".
    if (code == u"message")
        return QStringLiteral("Сообщение");
    if (code == u"user")
        return QStringLiteral("Человек");
    if (code == u"chat")
        return QStringLiteral("Чат");
    return code;
}

QString ModerationText::reportStatus(const QString &code)
{
    return state::myReportStatusLabel(code);
}

QString ModerationText::time(qint64 ms)
{
    return util::formatGrantTime(ms);
}

} // namespace moderation
