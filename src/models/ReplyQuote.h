#pragma once

#include "models/Json.h"

#include <QString>

#include <optional>

namespace model {

// The quoted message of a reply, or a chat's pinned message.
struct ReplyQuote
{
    QString name;
    QString text;
    QString msgId;

    Json toJson() const;
    static std::optional<ReplyQuote> fromJson(const Json &json, QString *error = nullptr);

    bool operator==(const ReplyQuote &) const = default;
};

} // namespace model
