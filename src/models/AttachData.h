#pragma once

#include "models/Json.h"

#include <QString>

#include <optional>

namespace model {

// An attachment card (gallery, file or audio). `icon` is SVG path data, `tint` a colour or gradient string.
struct AttachData
{
    QString kind;
    QString icon;
    QString title;
    QString sub;
    QString tint;

    Json toJson() const;
    static std::optional<AttachData> fromJson(const Json &json, QString *error = nullptr);

    bool operator==(const AttachData &) const = default;
};

} // namespace model
