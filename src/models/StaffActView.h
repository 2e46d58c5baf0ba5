#pragma once

#include <QString>

namespace model {

// One entry of the desk's action journal.
struct StaffActView
{
    QString id;
    QString actorName;
    QString action;
    qint64 at = 0;
    QString reply;
    QString rule;
    QString snapshot;
    QString category;
    QString kind;
    QString note;
    QString appeal;
    QString appealReply;
    qint64 actionUntil = 0;
};

} // namespace model
