/*
 * Stores JSON values as compact text in the account's preferences; the text-list functions go
 * through the plain JSON ones, so both share one format.
 */
#include "state/stores/StoredJson.h"

#include "state/AccountPrefs.h"

namespace state {

std::optional<model::Json> readStoredJson(const AccountPrefs &prefs, const QString &key)
{
    const std::optional<QString> text = prefs.getString(key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return model::parseJson(model::toUtf8(*text));
}

void writeStoredJson(AccountPrefs &prefs, const QString &key, const model::Json &value)
{
    prefs.setString(key, model::fromUtf8(model::dumpCompact(value)));
}

QStringList loadStoredTextList(const AccountPrefs &prefs, const QString &key)
{
    QStringList out;
    const std::optional<model::Json> json = readStoredJson(prefs, key);
    if (!json || !json->is_array())
        return out;
    // A stored ["a", 1, "b"] loads as "a", "b"; saving that list back drops the 1 for good.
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

} // namespace state
