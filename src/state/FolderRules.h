#pragma once

#include "models/Chat.h"
#include "models/Folder.h"

namespace state {

// Whether a chat is of a type the folder selects ("groups", "channels", "bots", "contacts").
bool folderMatchesTypes(const model::Folder &folder, const model::Chat &chat);
// Whether the folder shows the chat: excluded beats included beats the type filters.
bool chatInFolder(const model::Folder &folder, const model::Chat &chat);

} // namespace state
