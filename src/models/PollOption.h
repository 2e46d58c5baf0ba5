/*
 * Holds a poll answer with its vote count and voter names and converts it to and from JSON;
 * equality compares voterNames too.
 */
#pragma once

#include "models/Json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace model {

// One answer of a poll.
struct PollOption
{
    QString id;
    QString text;
    qint64 votes = 0;
    bool me = false;
    QStringList voterNames;

    Json toJson() const;
    static std::optional<PollOption> fromJson(const Json &json, QString *error = nullptr);

    bool operator==(const PollOption &) const = default;
};

} // namespace model
