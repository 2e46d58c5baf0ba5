#pragma once

#include "models/Json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace model {

// A user-defined filter of the chat list. The one built-in folder has the id "all".
struct Folder
{
    QString id;
    QString name;
    QString emoji = QStringLiteral("📁");
    QString color = QStringLiteral("#7C5CFF");
    QStringList included; // chat ids always shown
    QStringList excluded; // chat ids always hidden
    QStringList types; // "contacts", "nonContacts", "groups", "channels", "bots"
    bool builtIn = false;

    Json toJson() const;
    static std::optional<Folder> fromJson(const Json &json, QString *error = nullptr);

    bool operator==(const Folder &) const = default;
};

} // namespace model
