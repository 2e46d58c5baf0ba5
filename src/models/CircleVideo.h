/*
 * Holds a video note's display length, shape and optional locations, with its JSON conversion.
 */
#pragma once

#include "models/Json.h"

#include <QString>

#include <optional>

namespace model {

// A round video note.
struct CircleVideo
{
    QString dur = QStringLiteral("0:00");
    // Either, both or neither of path and url may be set.
    std::optional<QString> path;
    std::optional<QString> url;
    QString shape = QStringLiteral("circle");

    Json toJson() const;
    static std::optional<CircleVideo> fromJson(const Json &json, QString *error = nullptr);

    bool operator==(const CircleVideo &) const = default;
};

} // namespace model
