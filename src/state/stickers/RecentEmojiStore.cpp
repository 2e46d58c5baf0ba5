/*
 * Passes the list straight to the stored-list helpers under one key; order and duplicates are the
 * caller's concern.
 */
#include "state/stickers/RecentEmojiStore.h"

#include "state/AccountPrefs.h"
#include "state/stores/StoredJson.h"

namespace state {

QStringList RecentEmojiStore::load(const AccountPrefs &prefs)
{
    return loadStoredTextList(prefs, kKey);
}

void RecentEmojiStore::save(AccountPrefs &prefs, const QStringList &emoji)
{
    saveStoredTextList(prefs, kKey, emoji);
}

} // namespace state
