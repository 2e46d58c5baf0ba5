/*
 * Holds who a forwarded message came from, with JSON conversion and comparison.
 */
#pragma once

#include "models/Json.h"

#include <QString>

#include <optional>

namespace model {

// Origin of a forwarded message.
struct ForwardInfo
{
    QString fromName;
    std::optional<QString> fromId;

    Json toJson() const;
    // Gives nothing when a present key is mistyped; a missing fromName reads as empty.
    static std::optional<ForwardInfo> fromJson(const Json &json, QString *error = nullptr);

    bool operator==(const ForwardInfo &) const = default;
};

} // namespace model
