#pragma once

#include <QString>

namespace model {

// One entry of a chat's recent administrative actions.
struct AdminActionEntry
{
    QString actor;
    QString action;
    QString target;
    qint64 at = 0; // Unix milliseconds

    bool operator==(const AdminActionEntry &) const = default;
};

} // namespace model
