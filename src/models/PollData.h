#pragma once

#include "models/Json.h"
#include "models/PollOption.h"

#include <QList>
#include <QString>

#include <optional>

namespace model {

struct PollData
{
    QString question;
    QList<PollOption> options;
    bool showWhoVoted = false;
    bool multiple = false;
    bool allowAdd = false;
    bool allowRevote = false;
    bool quiz = false;
    QString correctId;
    bool shuffle = false;
    bool closed = false;
    qint64 closesAt = 0; // Unix milliseconds; 0 = never closes by itself
    qint64 totalVoters = 0;
    bool iVoted = false;

    Json toJson() const;
    static std::optional<PollData> fromJson(const Json &json, QString *error = nullptr);

    bool isClosed() const;
    bool isClosedAt(qint64 nowMs) const;

    // Encrypted polls travel with labels made only of U+2060 and U+200B in place of their texts.
    static bool isE2eeWireLabel(const QString &text);

    // Merges a newer copy of this poll in place. `remote` marks an event-stream update, which knows nothing
    // of the user's own choices; the answers to the user's own calls carry them. A copy that shows a closed poll
    // open predates the closing and changes nothing.
    void applyUpdate(PollData update, bool remote);

    bool operator==(const PollData &) const = default;
};

} // namespace model
