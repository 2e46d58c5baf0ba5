/*
 * Reads and writes the folder list as one JSON array under a single key of the account's
 * preferences, each folder converted by its own toJson and fromJson.
 */
#include "state/chatlist/FolderStore.h"

#include "state/AccountPrefs.h"
#include "state/stores/StoredJson.h"

namespace state {

std::optional<std::vector<model::Folder>> FolderStore::load(const AccountPrefs &prefs)
{
    const std::optional<model::Json> json = readStoredJson(prefs, kKey);
    if (!json || !json->is_array())
        return std::nullopt;
    std::vector<model::Folder> out;
    for (const auto &element : *json) {
        if (!element.is_object())
            continue;
        auto folder = model::Folder::fromJson(element);
        // One object that does not read as a folder voids the whole list, whereas an element of
        // another type is merely skipped.
        if (!folder)
            return std::nullopt;
        out.push_back(std::move(*folder));
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

void FolderStore::save(AccountPrefs &prefs, const std::vector<model::Folder> &folders)
{
    model::Json list = model::Json::array();
    for (const auto &f : folders)
        list.push_back(f.toJson());
    writeStoredJson(prefs, kKey, list);
}

} // namespace state
