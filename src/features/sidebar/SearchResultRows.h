#pragma once

#include "models/Chat.h"
#include "models/GroupResult.h"
#include "models/MessageHit.h"
#include "models/UserResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace sidebar {

// One entry of the search result list: a section header or a result row.
struct ResultRow
{
    enum class Kind { Header, Chat, User, Group, Message };
    Kind kind = Kind::Header;
    QString key; // "chat:<id>", "user:<id>", "group:<id>", "msg:<chat>:<message>"; the text for headers
    QString title;
    QString subtitle;
    QString time;
    QString gradient, initials, photo;
    bool verified = false;
    bool community = false;
    bool saved = false;
    QString chatId, messageId; // what a tap opens
    int index = -1; // into the source list of users or groups
};

struct SearchLists
{
    QList<model::Chat> chats;
    std::vector<model::UserResult> users;
    std::vector<model::GroupResult> groups;
    QList<model::MessageHit> messages;
    QHash<QString, model::Chat> chatsById;
    QString query; // for the message snippets
};

// Headers (untranslated source texts) only in the combined view; `category` one of the tab names.
std::vector<ResultRow> resultRows(const SearchLists &lists, const QString &category);
QString userSubtitle(const model::UserResult &user);
QString groupSubtitle(const model::GroupResult &group, const QString &channel, const QString &group_);

} // namespace sidebar
