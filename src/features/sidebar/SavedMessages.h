#pragma once

#include <QString>

namespace sidebar {

// The user's saved-messages chat is the direct chat with himself: "dm_" + id + "_" + id, the id taken as is.
QString savedChatIdFor(const QString &userId);

} // namespace sidebar
