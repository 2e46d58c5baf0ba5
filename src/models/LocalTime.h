#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace model {

// Display forms of Unix times in the local time zone, with the server's own text as the fallback.
class LocalTime
{
public:
    // "HH:mm" of the instant; the fallback when unixSeconds is below 1 or out of the calendar's range.
    static QString hourMinute(qint64 unixSeconds, const QString &fallback);
    // Year unpadded, "-", two-digit month, "-", two-digit day; the same fallback rule.
    static QString date(qint64 unixSeconds, const QString &fallback);
    // The local calendar day of the instant; none by the same rule.
    static std::optional<QDate> day(qint64 unixSeconds);
};

} // namespace model
