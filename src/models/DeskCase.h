#pragma once

#include "models/DeskParty.h"

#include <QList>
#include <QString>

namespace model {

// One case or appeal of the staff queue.
struct DeskCase
{
    QString id;
    QString kind;
    QString targetId;
    QString chatId;
    QString category;
    QString snapshot;
    QString note;
    int count = 0;
    QString status; // "closed" once finished
    QString claimedBy;
    QString claimedName;
    qint64 claimedUntil = 0; // ms
    QString action;
    QString accusedId;
    QString rule;
    QString appeal;
    QList<DeskParty> reporters;
    DeskParty subject;
    DeskParty holder;

    bool claimedNow(qint64 nowMs) const;
};

} // namespace model
