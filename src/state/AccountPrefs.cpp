/*
 * Gives each account its own copy of the stored values by putting the user id into the key before
 * calling PrefsStore. use selects the account and, the first time on a device, moves the old
 * device-wide values to it. The reading and writing methods test active() first, so without an
 * account or a store reads give nothing and writes are dropped.
 */
#include "state/AccountPrefs.h"

#include "storage/PrefsStore.h"

namespace state {

const QStringList &AccountPrefs::accountKeys()
{
    // migrateLegacy moves just these keys, while the getters and setters take any key.
    static const QStringList keys = {
        QStringLiteral("settings.blob"),
        QStringLiteral("deleted.chats"),
        QStringLiteral("hidden.messages"),
        QStringLiteral("talvik_pin_order_v1"),
        QStringLiteral("talvik_folders_v1"),
        QStringLiteral("talvik_stickers_v1"),
        QStringLiteral("talvik_sticker_packs_v1"),
        QStringLiteral("talvik_custom_emoji_v1"),
        QStringLiteral("talvik_recent_emoji_v1"),
        QStringLiteral("talvik_recent_search_v1"),
        QStringLiteral("talvik_recent_search_chats_v1"),
        QStringLiteral("talvik_saved_tags_v1"),
    };
    return keys;
}

void AccountPrefs::use(const QString &userId)
{
    // Set before the migration, because key() builds the target names from it.
    m_userId = userId;
    if (active())
        migrateLegacy();
}

void AccountPrefs::migrateLegacy()
{
    // The marker is itself device-wide, so a second account finds it and takes over nothing.
    if (m_prefs->contains(kMigratedKey))
        return;
    for (const QString &base : accountKeys()) {
        if (!m_prefs->contains(base))
            continue;
        const QString target = key(base);
        // A value the account already has wins over the device-wide one, which is removed either
        // way.
        if (!m_prefs->contains(target)) {
            if (const auto list = m_prefs->getStringList(base))
                m_prefs->setStringList(target, *list);
            else if (const auto text = m_prefs->getString(base))
                m_prefs->setString(target, *text);
        }
        // Left device-wide, the value would reach the next account too.
        m_prefs->remove(base);
    }
    // Written last: if the move is cut short, the next use() goes through the list again and skips
    // the keys already moved.
    m_prefs->setString(kMigratedKey, m_userId);
}

QString AccountPrefs::key(const QString &base) const
{
    if (m_userId.isEmpty())
        return {};
    // For user "42", "deleted.chats" becomes "acct.42.deleted.chats".
    return QStringLiteral("acct.") + m_userId + QLatin1Char('.') + base;
}

std::optional<QString> AccountPrefs::getString(const QString &base) const
{
    if (!active())
        return std::nullopt;
    return m_prefs->getString(key(base));
}

std::optional<QStringList> AccountPrefs::getStringList(const QString &base) const
{
    if (!active())
        return std::nullopt;
    return m_prefs->getStringList(key(base));
}

void AccountPrefs::setString(const QString &base, const QString &value)
{
    if (active())
        m_prefs->setString(key(base), value);
}

void AccountPrefs::setStringList(const QString &base, const QStringList &value)
{
    if (active())
        m_prefs->setStringList(key(base), value);
}

void AccountPrefs::remove(const QString &base)
{
    if (active())
        m_prefs->remove(key(base));
}

} // namespace state
