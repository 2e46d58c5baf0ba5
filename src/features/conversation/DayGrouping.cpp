/*
 * Works out the calendar day of each message and builds the chat list's rows, the calendar and the
 * day captions from it. Days are text keys in year-month-day form, read by parseDayKey and written
 * by fmtDay. buildDayRows and calendarDays both start from effectiveDates, so the list and the
 * calendar put a message on the same day. separatorRowIndex and unreadOpenIndex then find
 * positions in the rows that buildDayRows made.
 */
#include "features/conversation/DayGrouping.h"

#include "l10n/L10n.h"
#include "models/MediaKind.h"

#include <QRegularExpression>

namespace conversation {

namespace {

// Drops the space that stays at the end of a label when the translated year suffix is empty.
QString trimmedEnd(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

const QStringList &genitiveMonths()
{
    static const QStringList names{QStringLiteral("января"), QStringLiteral("февраля"), QStringLiteral("марта"),
        QStringLiteral("апреля"), QStringLiteral("мая"), QStringLiteral("июня"), QStringLiteral("июля"),
        QStringLiteral("августа"), QStringLiteral("сентября"), QStringLiteral("октября"), QStringLiteral("ноября"),
        QStringLiteral("декабря")};
    return names;
}

const QStringList &nominativeMonths()
{
    static const QStringList names{QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
        QStringLiteral("Апрель"), QStringLiteral("Май"), QStringLiteral("Июнь"), QStringLiteral("Июль"),
        QStringLiteral("Август"), QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),
        QStringLiteral("Декабрь")};
    return names;
}

bool sameGroup(const model::Message &a, const model::Message &b, const QString &dayA, const QString &dayB)
{
    return a.out == b.out && a.sender == b.sender && dayA == dayB;
}

// A photo that can be a day's picture: shown as a photo, with something to draw.
bool photoThumb(const model::MediaFile &f)
{
    return f.kind != QLatin1String("video") && model::attachmentShowsAsPhoto(f) && model::hasRenderablePhoto(f);
}

bool videoWithPoster(const model::MediaFile &f)
{
    return f.kind == QStringLiteral("video")
        && ((f.posterBytes && !f.posterBytes->isEmpty()) || (f.poster && !f.poster->isEmpty()));
}

} // namespace

QDate parseDayKey(const QString &key)
{
    // Only the form is checked here: 2024-02-30 matches and comes back as an invalid QDate, so
    // callers must test isValid().
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,6})-(\\d{2})-(\\d{2})$"));
    const auto m = shape.match(key);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString fmtDay(const QDate &date)
{
    // Month and day are padded to two digits, as parseDayKey demands; it also makes keys with
    // years of equal length sort as text in date order.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Returns one day per message: a message without a valid day takes the one before it, and those at
// the start take the first valid day, or the fallback if there is none. Own days "", "2024-05-01",
// "", "2024-05-03" become 05-01, 05-01, 05-01, 05-03.
QStringList effectiveDates(const QStringList &ownDays, const QString &fallback)
{
    QStringList dates;
    dates.reserve(ownDays.size());
    QString first;
    for (const QString &own : ownDays) {
        // A stored date text that is no day at all counts as no date: the neighbours place the message.
        const bool valid = !own.isEmpty() && parseDayKey(own).isValid();
        if (valid && first.isEmpty())
            first = own;
        dates << (valid ? own : (dates.isEmpty() ? QString() : dates.back()));
    }
    const QString lead = first.isEmpty() ? fallback : first;
    for (QString &d : dates) {
        if (!d.isEmpty())
            break;
        d = lead;
    }
    return dates;
}

QStringList effectiveDates(const state::MessageList &messages, const QString &fallback)
{
    QStringList own;
    own.reserve(qsizetype(messages.size()));
    // A null message still adds an entry, which keeps the dates in step with the message indexes.
    for (const auto &m : messages)
        own << (m ? m->localDate() : QString());
    return effectiveDates(own, fallback);
}

std::vector<ChatListRow> buildDayRows(const state::MessageList &messages, const QString &today)
{
    std::vector<ChatListRow> rows;
    const QStringList dates = effectiveDates(messages, today);
    const int n = int(messages.size());
    rows.reserve(size_t(n) + 8);
    // Used in place of a null message, which gets a row like the others.
    const model::Message empty;
    auto at = [&](int i) -> const model::Message & { return messages[size_t(i)] ? *messages[size_t(i)] : empty; };
    for (int i = 0; i < n; ++i) {
        // Only the previous message is compared, so a day that comes back after another one gets a
        // second separator.
        if (i == 0 || dates[i] != dates[i - 1])
            rows.push_back({ChatListRow::Kind::Day, dates[i]});
        ChatListRow row;
        row.index = i;
        // A group breaks when the direction, the sender or the day changes, so it never runs
        // across a day separator.
        row.groupStart = i == 0 || !sameGroup(at(i), at(i - 1), dates[i], dates[i - 1]);
        row.groupEnd = i == n - 1 || !sameGroup(at(i), at(i + 1), dates[i], dates[i + 1]);
        rows.push_back(row);
    }
    return rows;
}

// Finds the first separator on or after the day, so a day without messages leads to the next one
// that has some; there is no result when the day is later than every separator. Keys are compared
// as text, which relies on rows in ascending order of day.
std::optional<int> separatorRowIndex(const std::vector<ChatListRow> &rows, const QString &day)
{
    for (size_t p = 0; p < rows.size(); ++p)
        if (rows[p].isDay() && rows[p].day >= day)
            return int(p);
    return std::nullopt;
}

// Finds the row of the n-th incoming message from the end. The result counts rows from the end
// too, with 0 for the last one and day rows included. For the rows day, in, in, out and n = 2, row
// 0 is skipped as outgoing, row 1 lowers n to 1 and row 2 is returned.
int unreadOpenIndex(const state::MessageList &messages, const std::vector<ChatListRow> &rows, int n)
{
    if (n <= 0 || rows.empty())
        return 0;
    int found = 0;
    const int count = int(rows.size());
    for (int i = 0; i < count; ++i) {
        const ChatListRow &row = rows[size_t(count - 1 - i)];
        if (row.isDay() || row.index < 0 || row.index >= int(messages.size()))
            continue;
        const auto &m = messages[size_t(row.index)];
        if (!m || m->out)
            continue;
        if (n - 1 <= 0)
            return i;
        --n;
        found = i;
    }
    // With fewer than n incoming messages this is the oldest of them, or 0 if there are none.
    return found;
}

QString dayLabel(const QString &day, const QString &today)
{
    if (day == today)
        return l10n::tr(QStringLiteral("Сегодня"));
    const QDate d = parseDayKey(day);
    const QDate now = parseDayKey(today);
    // A key that is not a date is shown as it stands.
    if (!d.isValid())
        return day;
    if (now.isValid() && d == now.addDays(-1))
        return l10n::tr(QStringLiteral("Вчера"));
    QString label = QString::number(d.day()) + QLatin1Char(' ') + l10n::tr(genitiveMonths()[d.month() - 1]);
    // The year is left out only when today is readable and falls in the same year.
    if (!now.isValid() || d.year() != now.year())
        label += QLatin1Char(' ') + QString::number(d.year()) + QLatin1Char(' ') + l10n::tr(QStringLiteral("г."));
    return trimmedEnd(label);
}

QString sentWhenLabel(const model::Message &message, const QString &today)
{
    const QString t = message.timeLabel();
    const QString day = message.localDate();
    if (day.isEmpty() || !parseDayKey(day).isValid())
        return t;
    // The day now opens a longer phrase, so "Вчера" becomes "вчера".
    return dayLabel(day, today).toLower() + QLatin1Char(' ') + l10n::tr(QStringLiteral("в")) + QLatin1Char(' ') + t;
}

QString monthLabel(int year, int month)
{
    // Guards the table index below; without a usable month the year alone is the label.
    if (month < 1 || month > 12)
        return QString::number(year);
    return trimmedEnd(l10n::tr(nominativeMonths()[month - 1]) + QLatin1Char(' ') + QString::number(year)
        + QLatin1Char(' ') + l10n::tr(QStringLiteral("г.")));
}

QString monthName(int month)
{
    if (month < 1 || month > 12)
        return {};
    return l10n::tr(nominativeMonths()[month - 1]);
}

// Lists every day between the two, both included, whichever comes first; one invalid key gives an
// empty list.
QStringList expandDayRange(const QString &a, const QString &b)
{
    QDate start = parseDayKey(a);
    QDate end = parseDayKey(b);
    if (!start.isValid() || !end.isValid())
        return {};
    if (end < start)
        std::swap(start, end);
    QStringList days;
    for (QDate d = start; d <= end; d = d.addDays(1))
        days << fmtDay(d);
    return days;
}

std::vector<std::pair<QString, CalendarDayInfo>> calendarDays(const state::MessageList &messages, const QString &today)
{
    const QStringList dates = effectiveDates(messages, today);
    std::vector<std::pair<QString, CalendarDayInfo>> out;
    // Maps a day to its position in out. A pointer would not do, since push_back may move the
    // entries. The days stay in the order in which they first appear.
    QHash<QString, size_t> at;
    for (size_t i = 0; i < messages.size(); ++i) {
        const QString &day = dates[qsizetype(i)];
        auto it = at.find(day);
        if (it == at.end()) {
            it = at.insert(day, out.size());
            out.push_back({day, {}});
        }
        CalendarDayInfo &info = out[*it].second;
        ++info.count;
        // The first usable picture of a day is kept as its thumb. Null messages are counted but
        // have no media to look at.
        if (info.thumb || !messages[i])
            continue;
        for (const auto &f : messages[i]->media) {
            if (photoThumb(f) || videoWithPoster(f)) {
                info.thumb = f;
                break;
            }
        }
    }
    return out;
}

} // namespace conversation
