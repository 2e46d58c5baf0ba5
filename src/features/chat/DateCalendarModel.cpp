/*
 * Backs the jump-to-date calendar: groups the open chat's messages into days with counts and
 * serves one month of them as grid cells. rebuild() reads the messages, sets the range of months
 * and picks the shown month inside it; it runs again when the app, its messages, tags, language or
 * jump state change. A month is one number, year * 12 + month - 1, so March 2024 is 24290. Days
 * are text keys compared as text, so their text order must match date order. Invokable calls that
 * change the month, mode or selection emit changed(), the signal behind the derived properties.
 */
#include "features/chat/DateCalendarModel.h"

#include "l10n/L10n.h"
#include "state/messages/JumpState.h"
#include "state/messages/MessageActions.h"
#include "state/messages/SavedTagsState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "widgets/AvatarLook.h"

#include <QSet>
#include <QUrl>

namespace chat {

namespace {

// The picture of a day as an image source: bytes held in memory first, then the address through the media
// cache, decoded small; a local file as itself.
QString thumbSource(const model::MediaFile &f)
{
    // A video is pictured by its poster, so bytes and address come from the poster fields, and its
    // local path is not tried.
    const bool video = f.kind == QLatin1String("video");
    const std::optional<QByteArray> &bytes = video ? f.posterBytes : f.bytes;
    if (bytes && !bytes->isEmpty())
        return QStringLiteral("data:image/*;base64,") + QString::fromLatin1(bytes->toBase64());
    const std::optional<QString> &address = video ? f.poster : f.url;
    if (address && !address->isEmpty())
        return widgets::AvatarLook::instance()->photoSource(*address, 0, 1.0, 102).toString();
    if (!video && f.path && !f.path->isEmpty())
        return QUrl::fromLocalFile(*f.path).toString();
    return {};
}

} // namespace

QString pluralWord(qint64 n, const QString &one, const QString &few, const QString &many)
{
    // The last two digits rule out the teens: 21 gives one and 22 gives few, but 11 and 112 have
    // r100 of 11 and 12 and give many, as do 0 and 5 by their last digit.
    const qint64 r10 = n % 10;
    const qint64 r100 = n % 100;
    if (r10 == 1 && r100 != 11)
        return one;
    if (r10 >= 2 && r10 <= 4 && (r100 < 12 || r100 > 14))
        return few;
    return many;
}

DateCalendarModel::DateCalendarModel(QObject *parent)
    : QObject(parent)
{ }

void DateCalendarModel::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    m_app = app;
    if (m_app) {
        connect(m_app, &state::AppState::msgsRevChanged, this, &DateCalendarModel::rebuild);
        connect(m_app, &state::AppState::tagsRevChanged, this, &DateCalendarModel::rebuild);
        connect(m_app, &state::AppState::localeRevChanged, this, &DateCalendarModel::rebuild);
        connect(m_app->jumps(), &state::JumpState::jumpChanged, this, &DateCalendarModel::rebuild);
    }
    emit appChanged();
    rebuild();
}

const state::MessageList &DateCalendarModel::messages() const
{
    // Gives the returned reference a target that outlives the call when there is no app or the
    // active chat has no list.
    static const state::MessageList none;
    if (!m_app)
        return none;
    // The filtered list replaces the chat's own here, so rebuild() must also run on
    // tagsRevChanged.
    if (m_app->tags()->isSavedActive())
        return m_app->tags()->savedFilteredMsgs();
    const state::MessageList *list = m_app->history()->list(m_app->chatStore()->active());
    return list ? *list : none;
}

void DateCalendarModel::rebuild()
{
    m_today = m_app ? m_app->nowDate() : conversation::fmtDay(QDate::currentDate());
    QDate today = conversation::parseDayKey(m_today);
    if (!today.isValid())
        today = QDate::currentDate();
    m_days.clear();
    // Starting from today leaves a chat without messages with a single month, m_lo == m_hi, and no
    // way to page.
    QString earliest = m_today;
    for (auto &[key, info] : conversation::calendarDays(messages(), m_today)) {
        if (key < earliest)
            earliest = key;
        m_days.insert(key, std::move(info));
    }
    const QDate first = conversation::parseDayKey(earliest);
    m_hi = monthNumber(today);
    // std::clamp in setShown() needs m_lo <= m_hi, so the lower end is capped at today's month; an
    // unreadable first day falls back to it too.
    m_lo = first.isValid() ? std::min(monthNumber(first), m_hi) : m_hi;
    // The start day is read once, on the first rebuild; later ones return to the month already
    // wanted, so new messages do not move the view.
    if (!m_wanted) {
        const QDate start = m_app ? conversation::parseDayKey(m_app->jumps()->calendarStartDay()) : QDate();
        m_wanted = monthNumber(start.isValid() ? start : today);
    }
    setShown(*m_wanted);
    emit changed();
}

// A month outside the range goes to the nearest end, and m_wanted takes the clamped value so the
// next rebuild stays there. The caller must emit changed().
void DateCalendarModel::setShown(int m)
{
    m_shown = std::clamp(m, m_lo, m_hi);
    m_wanted = m_shown;
}

QString DateCalendarModel::selectHeader() const
{
    const qsizetype n = selectedDays().size();
    if (n == 0)
        return l10n::tr(QStringLiteral("Выберите дни"));
    return l10n::tr(QStringLiteral("Выбрано")) + QStringLiteral(": ") + QString::number(n) + QLatin1Char(' ')
        + pluralWord(n, QStringLiteral("день"), QStringLiteral("дня"), QStringLiteral("дней"));
}

QStringList DateCalendarModel::selectedDays() const
{
    if (!m_selStart)
        return {};
    if (m_selEnd)
        return conversation::expandDayRange(*m_selStart, *m_selEnd);
    return {*m_selStart};
}

int DateCalendarModel::selectedCount() const
{
    int sum = 0;
    for (const QString &day : selectedDays())
        sum += m_days.value(day).count;
    return sum;
}

QString DateCalendarModel::confirmLine() const
{
    const int s = selectedCount();
    const qsizetype n = selectedDays().size();
    // With s = 21 and n = 3 the untranslated line reads "Удалить 21 сообщение за 3 дня?".
    return l10n::tr(QStringLiteral("Удалить")) + QLatin1Char(' ') + QString::number(s) + QLatin1Char(' ')
        + pluralWord(s, QStringLiteral("сообщение"), QStringLiteral("сообщения"), QStringLiteral("сообщений"))
        + QLatin1Char(' ') + l10n::tr(QStringLiteral("за")) + QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ')
        + pluralWord(n, QStringLiteral("день"), QStringLiteral("дня"), QStringLiteral("дней")) + QLatin1Char('?');
}

QVariantList DateCalendarModel::cells() const
{
    const QDate first(year(), month(), 1);
    const int w = first.dayOfWeek();
    const int n = first.daysInMonth();
    // dayOfWeek() is 1 for Monday, so w - 1 days of the previous month come before the 1st. Adding
    // 6 before the division rounds up to whole weeks: 31 days from a Saturday give (31 + 5 + 6) /
    // 7 = 6 rows, 28 from a Monday give 34 / 7 = 4.
    const int weeks = (n + w - 1 + 6) / 7;
    const QDate start = first.addDays(-(w - 1));
    const QStringList sel = selectedDays();
    const QSet<QString> selected(sel.begin(), sel.end());
    const bool band = sel.size() > 1;
    QString lowEnd, highEnd;
    if (m_selStart && m_selEnd) {
        // The second tap may be on an earlier day than the first, so the band's ends follow key
        // order, not tap order.
        lowEnd = std::min(*m_selStart, *m_selEnd);
        highEnd = std::max(*m_selStart, *m_selEnd);
    }
    QVariantList out;
    out.reserve(weeks * 7);
    for (int i = 0; i < weeks * 7; ++i) {
        const QDate d = start.addDays(i);
        const QString k = conversation::fmtDay(d);
        const bool inMonth = d.month() == month() && d.year() == year();
        const bool future = k > m_today;
        const auto info = m_days.constFind(k);
        const bool has = info != m_days.cend();
        const bool isSelected = selected.contains(k);
        // Must agree with tapDay(): while selecting, a day without messages can still begin or end
        // a range; otherwise a day needs messages to jump to.
        const bool tappable = m_mode == Select ? inMonth && !future : has;
        QVariantMap cell{{QStringLiteral("key"), k}, {QStringLiteral("day"), d.day()},
            {QStringLiteral("inMonth"), inMonth}, {QStringLiteral("future"), future},
            {QStringLiteral("count"), has ? info->count : 0}, {QStringLiteral("today"), k == m_today},
            {QStringLiteral("selected"), isSelected},
            {QStringLiteral("end"), (m_selStart && k == *m_selStart) || (m_selEnd && k == *m_selEnd)},
            {QStringLiteral("tappable"), tappable}, {QStringLiteral("band"), band && isSelected},
            {QStringLiteral("bandLeft"), band && isSelected && k == lowEnd},
            {QStringLiteral("bandRight"), band && isSelected && k == highEnd},
            {QStringLiteral("thumb"), has && info->thumb ? thumbSource(*info->thumb) : QString()}};
        out.push_back(cell);
    }
    return out;
}

QStringList DateCalendarModel::wheelItems() const
{
    QStringList items;
    // Item i stands for month m_lo + i, as wheelStart() and showWheelItem() count; 24290 splits
    // into 24290 % 12 + 1 = 3 and 24290 / 12 = 2024.
    for (int m = m_lo; m <= m_hi; ++m)
        items << conversation::monthName(m % 12 + 1) + QStringLiteral("   ") + QString::number(m / 12);
    return items;
}

void DateCalendarModel::prevMonth()
{
    // Paging works in normal mode only, so the month does not turn under a selection in progress.
    if (m_mode != Normal || !canPrev())
        return;
    setShown(m_shown - 1);
    emit changed();
}

void DateCalendarModel::nextMonth()
{
    if (m_mode != Normal || !canNext())
        return;
    setShown(m_shown + 1);
    emit changed();
}

void DateCalendarModel::openPicker()
{
    if (m_mode != Normal)
        return;
    m_mode = Picker;
    emit changed();
}

void DateCalendarModel::cancelPicker()
{
    m_mode = Normal;
    emit changed();
}

void DateCalendarModel::showWheelItem(int index)
{
    // The earliest month is read again at the tap: the history may have grown while the wheel was open.
    rebuild();
    // A negative index counts as 0, and one past the end is cut to m_hi by setShown().
    setShown(m_lo + std::max(0, index));
    m_mode = Normal;
    emit changed();
}

void DateCalendarModel::startSelect()
{
    m_mode = Select;
    emit changed();
}

void DateCalendarModel::cancelSelect()
{
    m_mode = Normal;
    m_selStart.reset();
    m_selEnd.reset();
    m_confirm = false;
    emit changed();
}

void DateCalendarModel::tapDay(const QString &key)
{
    if (m_mode == Select) {
        const QDate d = conversation::parseDayKey(key);
        if (!d.isValid() || monthNumber(d) != m_shown || key > m_today)
            return;
        // The question on screen names the old counts, so a new tap withdraws it.
        m_confirm = false;
        // The first tap sets the start, a different day then sets the end, and the start tapped
        // again clears it. Once a range is complete, the next tap begins a new one: taps on 5, 9
        // and 12 leave just 12 selected.
        if (!m_selStart || m_selEnd) {
            m_selStart = key;
            m_selEnd.reset();
        } else if (key == *m_selStart) {
            m_selStart.reset();
        } else {
            m_selEnd = key;
        }
        emit changed();
        return;
    }
    if (m_days.contains(key) && m_app)
        m_app->jumps()->requestJumpToDate(key);
}

void DateCalendarModel::askDelete()
{
    if (m_mode != Select || selectedCount() < 1)
        return;
    m_confirm = true;
    emit changed();
}

void DateCalendarModel::cancelConfirm()
{
    m_confirm = false;
    emit changed();
}

void DateCalendarModel::confirmDelete()
{
    // Only askDelete() sets m_confirm, so nothing is deleted before the question, and a repeated
    // call finds the flag cleared.
    if (!m_app || !m_confirm)
        return;
    const QStringList days = selectedDays();
    const state::MessageList *all = m_app->history()->list(m_app->chatStore()->active());
    if (!all)
        return;
    // The day of every loaded message, as the grid counted them.
    const QStringList dayOfMessage = conversation::effectiveDates(*all, m_today);
    m_confirm = false;
    m_app->actions()->deleteMessagesForDays(QSet<QString>(days.begin(), days.end()), dayOfMessage);
}

void DateCalendarModel::close()
{
    if (m_app)
        m_app->jumps()->closeDateCalendar();
}

} // namespace chat
