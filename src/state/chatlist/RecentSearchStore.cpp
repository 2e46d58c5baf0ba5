/*
 * Keeps the recent search picks in the account's preferences under two keys: the ids as a text
 * list that carries their order, and the chat records as a JSON object keyed by chat id.
 */
#include "state/chatlist/RecentSearchStore.h"

#include "state/AccountPrefs.h"
#include "state/stores/StoredJson.h"

namespace state {

QStringList RecentSearchStore::load(const AccountPrefs &prefs)
{
    return loadStoredTextList(prefs, kIdsKey);
}

void RecentSearchStore::save(AccountPrefs &prefs, const QStringList &ids)
{
    saveStoredTextList(prefs, kIdsKey, ids);
}

std::vector<model::Chat> RecentSearchStore::loadChats(const AccountPrefs &prefs)
{
    std::vector<model::Chat> out;
    const std::optional<model::Json> json = readStoredJson(prefs, kChatsKey);
    if (!json || !json->is_object())
        return out;
    for (auto it = json->begin(); it != json->end(); ++it) {
        if (!it.value().is_object())
            continue;
        auto chat = model::Chat::fromJson(it.value());
        if (!chat)
            continue;
        // The key decides the id, whatever the record itself says.
        chat->id = model::fromUtf8(it.key());
        out.push_back(std::move(*chat));
    }
    return out;
}

void RecentSearchStore::saveChats(AccountPrefs &prefs, const std::vector<model::Chat> &chats)
{
    model::Json map = model::Json::object();
    // Two records with one id leave a single entry, the later one.
    for (const auto &c : chats)
        map[model::toUtf8(c.id)] = c.toJson();
    writeStoredJson(prefs, kChatsKey, map);
}

} // namespace state
