#pragma once

#include "models/Chat.h"

#include <QStringList>

#include <vector>

namespace state {

class AccountPrefs;

// The chats picked from search results, newest first, with their records for chats not in the list.
class RecentSearchStore
{
public:
    static inline const QString kIdsKey = QStringLiteral("talvik_recent_search_v1");
    static inline const QString kChatsKey = QStringLiteral("talvik_recent_search_chats_v1");

    static QStringList load(const AccountPrefs &prefs);
    static void save(AccountPrefs &prefs, const QStringList &ids);
    // In stored order; an entry that does not read is skipped alone.
    static std::vector<model::Chat> loadChats(const AccountPrefs &prefs);
    static void saveChats(AccountPrefs &prefs, const std::vector<model::Chat> &chats);
};

} // namespace state
