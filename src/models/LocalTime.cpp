#include "models/LocalTime.h"

#include <QDateTime>
#include <QHash>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace model {

namespace {

// Far beyond any real message time, but safe to turn into milliseconds.
constexpr qint64 kMaxSeconds = 100'000LL * 366 * 24 * 3600;
constexpr qint64 kDaySeconds = 24 * 3600;
constexpr qint64 kUnixEpochJulianDay = 2'440'588;

// The local offset of each UTC day that has one offset all day, so a row's time and day cost no look-up of
// the zone each (the C library stats the zone file on every conversion). Forgotten when TZ changes and every
// few seconds, so a change of the system's zone shows soon after.
class DayOffsets
{
public:
    // Seconds east of UTC at `unixSeconds`.
    int offsetAt(qint64 unixSeconds)
    {
        forgetWhenStale();
        const qint64 day = floorDiv(unixSeconds, kDaySeconds);
        if (const auto it = m_byDay.constFind(day); it != m_byDay.cend())
            return *it;
        const int start = exactOffset(day * kDaySeconds);
        const int end = exactOffset(day * kDaySeconds + kDaySeconds - 1);
        // A day the offset changes on is looked up at each instant.
        if (start != end)
            return exactOffset(unixSeconds);
        if (m_byDay.size() >= kMaxDays)
            m_byDay.clear();
        m_byDay.insert(day, start);
        return start;
    }

    static qint64 floorDiv(qint64 a, qint64 b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

private:
    static constexpr qsizetype kMaxDays = 4096;
    static constexpr auto kKeep = std::chrono::seconds(5);

    static int exactOffset(qint64 unixSeconds)
    {
        return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::LocalTime).offsetFromUtc();
    }

    void forgetWhenStale()
    {
        const char *tz = std::getenv("TZ");
        const bool hasTz = tz != nullptr;
        const auto now = std::chrono::steady_clock::now();
        if (hasTz == m_hasTz && (!hasTz || m_tz == tz) && now - m_since < kKeep)
            return;
        m_hasTz = hasTz;
        m_tz = hasTz ? tz : "";
        m_since = now;
        m_byDay.clear();
    }

    QHash<qint64, int> m_byDay;
    bool m_hasTz = false;
    std::string m_tz;
    std::chrono::steady_clock::time_point m_since;
};

// The local calendar day of an instant and the seconds since that day's midnight.
struct LocalParts
{
    QDate day;
    int secondOfDay = 0;
};

std::optional<LocalParts> localParts(qint64 unixSeconds)
{
    if (unixSeconds < 1 || unixSeconds > kMaxSeconds)
        return std::nullopt;
    thread_local DayOffsets offsets;
    const qint64 local = unixSeconds + offsets.offsetAt(unixSeconds);
    const qint64 day = DayOffsets::floorDiv(local, kDaySeconds);
    const QDate date = QDate::fromJulianDay(day + kUnixEpochJulianDay);
    if (!date.isValid())
        return std::nullopt;
    return LocalParts{date, int(local - day * kDaySeconds)};
}

// Of 0 to 99; QString::arg would parse its pattern for every row drawn.
QString twoDigits(int value)
{
    const char16_t digits[2] = {char16_t(u'0' + value / 10 % 10), char16_t(u'0' + value % 10)};
    return QString(reinterpret_cast<const QChar *>(digits), 2);
}

} // namespace

QString LocalTime::hourMinute(qint64 unixSeconds, const QString &fallback)
{
    const auto local = localParts(unixSeconds);
    if (!local)
        return fallback;
    return twoDigits(local->secondOfDay / 3600) + QLatin1Char(':') + twoDigits(local->secondOfDay / 60 % 60);
}

QString LocalTime::date(qint64 unixSeconds, const QString &fallback)
{
    const auto local = localParts(unixSeconds);
    if (!local)
        return fallback;
    const QDate &day = local->day;
    return QString::number(day.year()) + QLatin1Char('-') + twoDigits(day.month()) + QLatin1Char('-')
        + twoDigits(day.day());
}

std::optional<QDate> LocalTime::day(qint64 unixSeconds)
{
    const auto local = localParts(unixSeconds);
    return local ? std::optional(local->day) : std::nullopt;
}

} // namespace model
