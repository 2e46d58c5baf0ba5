#pragma once

#include "models/Json.h"

#include <QString>

#include <optional>

namespace model {

// The event of a service message; `kind` is the server's vocabulary, carried unchanged.
struct SystemEvent
{
    QString kind;
    QString actor;
    QString detail;

    Json toJson() const;
    static std::optional<SystemEvent> fromJson(const Json &json, QString *error = nullptr);

    bool operator==(const SystemEvent &) const = default;
};

} // namespace model
