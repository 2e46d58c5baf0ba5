#pragma once

#include <QString>

namespace model {

// One entry of a guild's audit log.
struct AuditEntry
{
    QString actor;
    QString action;
    QString target;
    QString detail;

    bool operator==(const AuditEntry &) const = default;
};

} // namespace model
