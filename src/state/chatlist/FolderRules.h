#pragma once

#include "models/Chat.h"
#include "models/Folder.h"

#include <QStringList>

#include <vector>

namespace state {

// Whether a chat is of a type the folder selects ("groups", "channels", "bots", "contacts").
bool folderMatchesTypes(const model::Folder &folder, const model::Chat &chat);
// Whether the folder shows the chat: excluded beats included beats the type filters.
bool chatInFolder(const model::Folder &folder, const model::Chat &chat);

// A ready-made folder offered by the folder pages: "Непрочитанные" (every kind, unread only) and "Личные".
struct RecommendedFolder
{
    QString name;
    QString description;
    QString emoji;
    QString color;
    QStringList types;
};
const std::vector<RecommendedFolder> &recommendedFolders();

} // namespace state
