#pragma once

#include "models/Json.h"

#include <QString>

#include <optional>

namespace model {

// A media application seen on this machine, with the user's choice whether to share its activity.
struct DetectedApp
{
    QString id;
    QString name;
    QString art;
    bool enabled = true;

    Json toJson() const;
    static std::optional<DetectedApp> fromJson(const Json &json, QString *error = nullptr);
    DetectedApp copyWith(bool enabledValue) const;

    bool operator==(const DetectedApp &) const = default;
};

} // namespace model
