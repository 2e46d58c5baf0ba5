#pragma once

#include <QString>

namespace model {

// A notice from moderation to the user.
struct StaffNoticeView
{
    QString caseId;
    QString action;
    qint64 until = 0;
    QString rule;
    QString appeal;
    QString appealReply;
};

} // namespace model
