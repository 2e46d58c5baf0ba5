#pragma once

#include <QStringList>

namespace state {

class AccountPrefs;

// The emoji used last, newest first (the caller keeps at most 24).
class RecentEmojiStore
{
public:
    static inline const QString kKey = QStringLiteral("talvik_recent_emoji_v1");
    static QStringList load(const AccountPrefs &prefs);
    static void save(AccountPrefs &prefs, const QStringList &emoji);
};

} // namespace state
