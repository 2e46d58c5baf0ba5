#include "features/sidebar/SavedMessages.h"

#include "models/Chat.h"

namespace sidebar {

QString savedChatIdFor(const QString &userId)
{
    // Both participants equal, so the pair's order cannot matter; an empty id still gives the separators.
    return model::Chat::directChatId(userId, userId);
}

} // namespace sidebar
