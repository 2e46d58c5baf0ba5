#pragma once

#include <QMap>
#include <QStringList>

#include <optional>

namespace state {

class AccountPrefs;

// The tags of saved messages: message id → its tag texts.
class SavedTagStore
{
public:
    static inline const QString kKey = QStringLiteral("talvik_saved_tags_v1");
    // None when missing, malformed, or when no entry could be read.
    static std::optional<QMap<QString, QStringList>> load(const AccountPrefs &prefs);
    static void save(AccountPrefs &prefs, const QMap<QString, QStringList> &tags);
};

} // namespace state
