#include "models/LocalTime.h"

#include <QDateTime>

namespace model {

namespace {

// Far beyond any real message time, but safe to turn into milliseconds.
constexpr qint64 kMaxSeconds = 100'000LL * 366 * 24 * 3600;

QDateTime localInstant(qint64 unixSeconds)
{
    if (unixSeconds < 1 || unixSeconds > kMaxSeconds)
        return {};
    return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::LocalTime);
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString LocalTime::hourMinute(qint64 unixSeconds, const QString &fallback)
{
    const QDateTime local = localInstant(unixSeconds);
    if (!local.isValid())
        return fallback;
    const QTime time = local.time();
    return twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute());
}

QString LocalTime::date(qint64 unixSeconds, const QString &fallback)
{
    const QDateTime local = localInstant(unixSeconds);
    if (!local.isValid())
        return fallback;
    const QDate day = local.date();
    return QString::number(day.year()) + QLatin1Char('-') + twoDigits(day.month()) + QLatin1Char('-')
        + twoDigits(day.day());
}

} // namespace model
