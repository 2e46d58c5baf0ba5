#include "services/LiveLog.h"

namespace services {

Q_LOGGING_CATEGORY(lcLive, "app.services.live")

void liveLogLine(const QString &line)
{
    QString flat = line;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    qCInfo(lcLive).noquote() << flat;
}

} // namespace services
