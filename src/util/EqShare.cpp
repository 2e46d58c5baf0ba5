/*
 * Writes equaliser gains as a share link and reads them back. The reader takes only the gains, not
 * the on flag, and rejects the whole link on one bad number.
 */
#include "util/EqShare.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace util {

QString eqShareText(bool enabled, const EqGains &gains)
{
    QStringList parts;
    // QString::number writes a dot whatever the locale, so the comma is free to separate bands.
    for (double g : gains)
        parts << QString::number(g, 'f', 1);
    return QStringLiteral("talvik://eq?on=") + (enabled ? QLatin1Char('1') : QLatin1Char('0')) + QStringLiteral("&g=")
        + parts.join(QLatin1Char(','));
}

std::optional<EqGains> parseEqShare(const QString &text)
{
    const QString link = text.trimmed();
    if (!link.startsWith(QLatin1String("talvik://eq?")))
        return std::nullopt;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("g")))
        return std::nullopt;
    // A repeated parameter counts by its last value, as query maps read it.
    const QString g = query.allQueryItemValues(QStringLiteral("g"), QUrl::FullyDecoded).constLast();
    if (g.isEmpty())
        return std::nullopt;
    // Starts at zero, which is what bands missing from a short list keep.
    EqGains gains{};
    size_t n = 0;
    for (const QString &item : g.split(QLatin1Char(','))) {
        bool ok = false;
        const double value = item.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        // Values past the tenth are dropped, but only after parsing, so a bad one still rejects
        // the link.
        if (n < gains.size())
            gains[n++] = std::clamp(value, -kEqMaxGain, kEqMaxGain);
    }
    return gains;
}

QString eqBandLabel(int hz)
{
    // Integer division drops the remainder: 1500 gives 1К.
    return hz < 1000 ? QString::number(hz) : QString::number(hz / 1000) + QStringLiteral("К");
}

} // namespace util
