#pragma once

#include <QString>

namespace model {

// One login session of the account. Times are Unix seconds.
struct SessionInfo
{
    QString id;
    QString device;
    qint64 createdAt = 0;
    bool current = false;
    QString platform;
    QString appVersion;
    QString ip;
    QString location;
    qint64 lastSeen = 0;

    bool operator==(const SessionInfo &) const = default;
};

} // namespace model
