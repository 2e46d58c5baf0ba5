#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace storage {
class PrefsStore;
}

namespace state {

// The preference store seen through the signed-in account: every local list of a user (folders, tags,
// recents, pin order, deleted chats, hidden messages, stickers, settings) lives under a key of its own
// account, so another account on the same machine never reads, merges or uploads it. Without an account
// nothing is read or written.
class AccountPrefs
{
public:
    explicit AccountPrefs(storage::PrefsStore *prefs = nullptr)
        : m_prefs(prefs)
    { }

    storage::PrefsStore *store() const { return m_prefs; }
    const QString &userId() const { return m_userId; }
    bool active() const { return m_prefs && !m_userId.isEmpty(); }

    // Switches to an account ("" = none). The first account that ever signs in takes over the values kept
    // device-wide by earlier versions, once.
    void use(const QString &userId);

    // "acct." + user id + "." + the key; empty without an account.
    QString key(const QString &base) const;

    std::optional<QString> getString(const QString &base) const;
    std::optional<QStringList> getStringList(const QString &base) const;
    void setString(const QString &base, const QString &value);
    void setStringList(const QString &base, const QStringList &value);
    void remove(const QString &base);

    // The keys that belong to an account.
    static const QStringList &accountKeys();
    static inline const QString kMigratedKey = QStringLiteral("acct.migratedTo");

private:
    void migrateLegacy();

    storage::PrefsStore *m_prefs;
    QString m_userId;
};

} // namespace state
