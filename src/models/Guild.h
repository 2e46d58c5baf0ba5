#pragma once

#include <QString>

namespace model {

// A guild: a server with categories, channels, roles and members.
struct Guild
{
    QString id;
    QString name;
    QString iconUrl;
    QString bannerUrl;
    QString description;
    QString username;
    QString systemChannelId;
    QString accent; // colour string
    qint64 memberCount = 0;
    bool iAmOwner = false;

    bool operator==(const Guild &) const = default;
};

} // namespace model
