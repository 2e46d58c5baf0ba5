/*
 * Turns raw numbers and times into the texts and fractions that the settings pages show. The
 * functions keep no state: results follow from the arguments and, where words are involved, from
 * the current language. The scale functions convert between a 0..1 fraction and a value from
 * kScaleMin to kScaleMax. The play functions take the present time as an argument, so they never
 * read a clock. Opening a link is the one action with an effect outside.
 */
#include "features/settings/SettingsFormat.h"

#include "l10n/L10n.h"
#include "services/SafeUri.h"

#include <QDesktopServices>
#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace settings {

namespace {

// Fixed decimals, half away from zero.
QString fixed(double value, int decimals)
{
    // Rounds on the scaled number before printing: 1.25 with one decimal becomes 12.5, then 13,
    // then "1.3".
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::round(value * scale) / scale, 'f', decimals);
}

} // namespace

QString SettingsFormat::size(qint64 bytes)
{
    constexpr double kKb = 1024.0;
    // The unit is chosen from the exact byte count, before rounding: 1536 bytes is 1.5 units and
    // prints as "2 КБ", 5242880 prints as "5.0 МБ". Negative counts take this first branch.
    if (bytes < 1024)
        return QString::number(bytes) + l10n::tr(QStringLiteral(" Б"));
    if (bytes < 1024 * 1024)
        return fixed(double(bytes) / kKb, 0) + l10n::tr(QStringLiteral(" КБ"));
    if (bytes < 1024LL * 1024 * 1024)
        return fixed(double(bytes) / kKb / kKb, 1) + l10n::tr(QStringLiteral(" МБ"));
    return fixed(double(bytes) / kKb / kKb / kKb, 2) + l10n::tr(QStringLiteral(" ГБ"));
}

QString SettingsFormat::percent(double value)
{
    // Whole values print without decimals. The limit keeps the cast inside the range of qint64;
    // other values, such as 12.5, print in their shortest exact form.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value)) + QLatin1Char('%');
    return QString::number(value, 'g', QLocale::FloatingPointShortest) + QLatin1Char('%');
}

QString SettingsFormat::chatCount(int n)
{
    return QString::number(n) + QLatin1Char(' ')
        + l10n::plural(n, QStringLiteral("чат"), QStringLiteral("чата"), QStringLiteral("чатов"));
}

QString SettingsFormat::activityLine(const QString &kind, const QString &app, const QString &title)
{
    if (kind.isEmpty())
        return l10n::tr(QStringLiteral("Ничего не транслируется"));
    if (kind == QLatin1String("listening"))
        return l10n::tr(QStringLiteral("Слушает")) + QLatin1Char(' ') + app + QStringLiteral(" · ") + title;
    if (kind == QLatin1String("watching"))
        return l10n::tr(QStringLiteral("Смотрит")) + QLatin1Char(' ') + app + QStringLiteral(" · ") + title;
    // Any other kind reads as playing. Here the title replaces the app name instead of following
    // it.
    return l10n::tr(QStringLiteral("Играет в")) + QLatin1Char(' ') + (title.isEmpty() ? app : title);
}

double SettingsFormat::donutRemainder(const QList<double> &percentages)
{
    double sum = 0;
    for (double p : percentages)
        sum += p;
    // The result is an angle in radians: 30 and 45 leave 25%, or about 1.571. The clamp turns a
    // sum above 100 into 0.
    return std::clamp(100.0 - sum, 0.0, 100.0) / 100.0 * 2 * std::numbers::pi;
}

double SettingsFormat::scaleFraction(double value)
{
    // The reverse of scaleValue; values outside the range land on its ends.
    return std::clamp((value - kScaleMin) / (kScaleMax - kScaleMin), 0.0, 1.0);
}

double SettingsFormat::scaleAt(double fraction)
{
    const double f = std::clamp(fraction, 0.0, 1.0);
    const double v = f * (kScaleMax - kScaleMin) + kScaleMin;
    // Snaps to steps of 0.05: 1.13 is 22.6 steps, rounds to 23 and gives 1.15.
    const double n = std::round(v / 0.05);
    // Printing two decimals and reading them back removes the rounding residue of the
    // multiplication.
    return QString::number(n * 0.05, 'f', 2).toDouble();
}

double SettingsFormat::scaleValue(double fraction)
{
    // The same mapping as scaleAt, without the snap to steps.
    return std::clamp(fraction, 0.0, 1.0) * (kScaleMax - kScaleMin) + kScaleMin;
}

double SettingsFormat::clampScale(double value)
{
    return std::clamp(value, kScaleMin, kScaleMax);
}

QString SettingsFormat::clock(qint64 seconds)
{
    // Negative times show as "0:00". Minutes are not split into hours: 3725 seconds is "62:05".
    const qint64 s = std::max<qint64>(0, seconds);
    return QString::number(s / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString SettingsFormat::playTimes(qint64 startMs, qint64 endMs, qint64 nowMs)
{
    // An end at or before the start counts as no length, and the line stays empty.
    const qint64 total = endMs > startMs ? endMs - startMs : 0;
    if (total == 0)
        return {};
    // Held between start and end: start 1000, end 181000 and now 66000 give "1:05 / 3:00".
    const qint64 position = std::clamp<qint64>(nowMs - startMs, 0, total);
    return clock(position / 1000) + QStringLiteral(" / ") + clock(total / 1000);
}

double SettingsFormat::playFraction(qint64 startMs, qint64 endMs, qint64 nowMs)
{
    const qint64 total = endMs > startMs ? endMs - startMs : 0;
    // Leaves before the division below, which would otherwise divide by zero.
    if (total == 0)
        return 0;
    return std::clamp(double(nowMs - startMs) / double(total), 0.0, 1.0);
}

qint64 SettingsFormat::minutesSince(qint64 startMs, qint64 nowMs)
{
    // A start below 1 means there is none. Part minutes are dropped: 119999 ms is 1 minute.
    return startMs >= 1 ? std::max<qint64>(0, (nowMs - startMs) / 60000) : 0;
}

QString SettingsFormat::gameLine(const QString &details, qint64 startMs, qint64 nowMs)
{
    QStringList parts;
    if (!details.isEmpty())
        parts << details;
    // Zero minutes are left out, so a game just started shows its details alone, or nothing.
    if (const qint64 minutes = minutesSince(startMs, nowMs); minutes > 0)
        parts << QString::number(minutes) + QStringLiteral(" мин");
    return parts.join(QStringLiteral(" · "));
}

bool SettingsFormat::openActionLink(const QString &link)
{
    const std::optional<QUrl> url = services::safeExternalUri(link, {QStringLiteral("spotify")});
    // False both when the check returns no URL, in which case nothing is opened, and when the
    // desktop fails to open it.
    return url && QDesktopServices::openUrl(*url);
}

} // namespace settings
