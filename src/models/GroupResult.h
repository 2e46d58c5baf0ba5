#pragma once

#include <QString>

namespace model {

// A public group or channel found by directory search.
struct GroupResult
{
    QString id;
    QString name;
    QString username;
    QString av;
    QString txt;
    QString avatarUrl;
    qint64 members = 0;
    bool channel = false;

    bool operator==(const GroupResult &) const = default;
};

} // namespace model
