/*
 * Labels a day relative to the state's today, or the system date without a state.
 */
#include "features/chat/DayLabels.h"

#include "features/chat/DayGrouping.h"

namespace chat {

QString DayLabels::dayLabel(const QString &day, state::AppState *app) const
{
    if (day.isEmpty())
        return {};
    return chat::dayLabel(day, app ? app->nowDate() : fmtDay(QDate::currentDate()));
}

} // namespace chat
