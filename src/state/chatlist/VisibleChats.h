#pragma once

#include "models/Chat.h"

#include <QString>

#include <vector>

namespace state {

// The chats as the list shows them, for topics that follow the shown order (suggestions, folder counts, the
// pinned order) without owning it.
class VisibleChats
{
public:
    // Not hidden, archived or deleted; pins first in the user's order, then by recency.
    virtual std::vector<model::Chat> visibleChats() const = 0;
    virtual std::vector<model::Chat> chatsForFolder(const QString &folderId) const = 0;

protected:
    ~VisibleChats() = default;
};

} // namespace state
