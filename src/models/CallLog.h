#pragma once

#include "models/Json.h"

#include <QString>

#include <optional>

namespace model {

// The record of a call carried by a call message. `result` "missed" marks a missed call.
struct CallLog
{
    QString result;
    QString mode = QStringLiteral("audio");
    qint64 dur = 0; // seconds
    QString callerId;

    Json toJson() const;
    static std::optional<CallLog> fromJson(const Json &json, QString *error = nullptr);

    bool operator==(const CallLog &) const = default;
};

} // namespace model
