/*
 * Keeps the tag map in the account's preferences as one JSON object under kKey, with message ids
 * as keys and arrays of tags as values.
 */
#include "state/messages/SavedTagStore.h"

#include "state/AccountPrefs.h"
#include "state/stores/StoredJson.h"

namespace state {

std::optional<QMap<QString, QStringList>> SavedTagStore::load(const AccountPrefs &prefs)
{
    const std::optional<model::Json> json = readStoredJson(prefs, kKey);
    if (!json || !json->is_object())
        return std::nullopt;
    QMap<QString, QStringList> out;
    for (auto it = json->begin(); it != json->end(); ++it) {
        // A malformed entry is skipped alone, so the others still load.
        if (!it.value().is_array())
            continue;
        QStringList tags;
        // A tag that is not a string is kept as its JSON text: the number 5 becomes "5".
        for (const auto &tag : it.value())
            tags << (tag.is_string() ? model::textOf(tag) : model::fromUtf8(tag.dump()));
        out.insert(model::fromUtf8(it.key()), tags);
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

void SavedTagStore::save(AccountPrefs &prefs, const QMap<QString, QStringList> &tags)
{
    // The whole map is written anew, so removed ids vanish from the store.
    model::Json map = model::Json::object();
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        map[model::toUtf8(it.key())] = model::jsonTextList(it.value());
    writeStoredJson(prefs, kKey, map);
}

} // namespace state
