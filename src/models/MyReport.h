#pragma once

#include <QString>

namespace model {

// One of the user's own reports.
struct MyReport
{
    QString caseId;
    QString kind;
    QString category;
    QString status;
    QString reply;
    qint64 createdAt = 0;
};

} // namespace model
