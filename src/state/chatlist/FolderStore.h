#pragma once

#include "models/Folder.h"

#include <optional>
#include <vector>

namespace state {

class AccountPrefs;

// The chat folders of the account.
class FolderStore
{
public:
    static inline const QString kKey = QStringLiteral("talvik_folders_v1");
    // None when missing, malformed or when no folder could be read (the caller keeps its seeded folders).
    static std::optional<std::vector<model::Folder>> load(const AccountPrefs &prefs);
    static void save(AccountPrefs &prefs, const std::vector<model::Folder> &folders);
};

} // namespace state
