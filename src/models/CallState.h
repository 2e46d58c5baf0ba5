#pragma once

#include "models/Participant.h"

#include <QList>
#include <QString>

namespace model {

// The call in progress; application state keeps at most one.
struct CallState
{
    QString chatId;
    bool video = false;
    QString phase = QStringLiteral("outgoing"); // "outgoing", "active", "ended"
    qint64 sec = 0;
    qint64 connectedAt = 0; // Unix milliseconds; 0 until connected
    bool muted = false;
    bool group = false;
    QList<Participant> participants;

    bool operator==(const CallState &) const = default;
};

} // namespace model
