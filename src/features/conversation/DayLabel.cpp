/*
 * Keeps the text of a day pill in step with its day, its app, the language and the clock. Changes
 * to these lead to update(), which works the label out afresh, arms one timer for the coming
 * midnight and signals only when the text differs.
 */
#include "features/conversation/DayLabel.h"

#include "features/conversation/DayGrouping.h"
#include "widgets/ViewEnv.h"

#include <QDateTime>
#include <QQmlEngine>

namespace conversation {

void DayLabel::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    emit appChanged();
    update();
}

void DayLabel::setDay(const QString &day)
{
    if (m_day == day)
        return;
    m_day = day;
    emit dayChanged();
    update();
}

void DayLabel::componentComplete()
{
    if (QQmlEngine *engine = qmlEngine(this))
        connect(widgets::ViewEnv::of(engine), &widgets::ViewEnv::localeRevChanged, this, &DayLabel::update);
}

qint64 DayLabel::untilMidnight(qint64 nowMs)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
    // Asking the next date for its start also holds on days of 23 or 25 hours; 23:59:30 gives
    // 30000.
    const QDateTime next = now.date().addDays(1).startOfDay();
    return std::max<qint64>(1, now.msecsTo(next));
}

void DayLabel::update()
{
    QString text;
    m_midnight.cancel();
    if (m_app && !m_day.isEmpty()) {
        text = dayLabel(m_day, m_app->nowDate());
        // "Сегодня" becomes "Вчера" and a date may gain its year: look again when the day turns over.
        m_midnight = m_app->clock().after(untilMidnight(m_app->nowMs()), this, [this] { update(); });
    }
    // The timer is armed by now, so a label that stays the same still gets its next midnight.
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

} // namespace conversation
