#pragma once

#include <QString>

namespace model {

// A report the user is writing; sent with kind, targetId, chatId and snapshot.
struct ReportDraft
{
    QString kind;
    QString targetId;
    QString chatId;
    QString snapshot;
    QString title;
};

} // namespace model
