#include "state/stickers/RecentEmojiStore.h"

#include "state/AccountPrefs.h"
#include "state/stickers/StickerStore.h"

namespace state {

QStringList loadStoredTextList(const AccountPrefs &prefs, const QString &key)
{
    QStringList out;
    const std::optional<model::Json> json = readStoredJson(prefs, key);
    if (!json || !json->is_array())
        return out;
    for (const auto &element : *json) {
        if (element.is_string())
            out << model::textOf(element);
    }
    return out;
}

void saveStoredTextList(AccountPrefs &prefs, const QString &key, const QStringList &texts)
{
    writeStoredJson(prefs, key, model::jsonTextList(texts));
}

QStringList RecentEmojiStore::load(const AccountPrefs &prefs)
{
    return loadStoredTextList(prefs, kKey);
}

void RecentEmojiStore::save(AccountPrefs &prefs, const QStringList &emoji)
{
    saveStoredTextList(prefs, kKey, emoji);
}

} // namespace state
