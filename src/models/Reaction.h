#pragma once

#include "models/Json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace model {

// One emoji reaction on a message. `who` fills from the reaction roster and is never stored.
struct Reaction
{
    QString e;
    qint64 n = 0;
    bool me = false;
    QStringList who;

    Json toJson() const;
    static std::optional<Reaction> fromJson(const Json &json, QString *error = nullptr);

    bool operator==(const Reaction &) const = default;
};

} // namespace model
