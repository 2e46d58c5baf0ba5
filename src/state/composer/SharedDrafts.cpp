/*
 * Keeps the drafts in memory, one Account record per account, and lets windows hear of each
 * other's edits. A window takes an id from join, hands it to write and setOpen, and gives it up
 * through leave. A write that really changes the text emits changed with that id, so a listener
 * can tell its own edit from another's. Texts noted by pushed are what isOlderOwnEcho later holds
 * a service draft against.
 */
#include "state/composer/SharedDrafts.h"

#include <QStringList>

namespace state {

SharedDrafts::SharedDrafts(QObject *parent)
    : QObject(parent)
{ }

quint64 SharedDrafts::join()
{
    return m_nextWriter++;
}

void SharedDrafts::leave(quint64 writer)
{
    // The caller names no account, so the writer is taken out of the open chats of all of them.
    for (Account &account : m_accounts)
        account.open.remove(writer);
}

QString SharedDrafts::text(const QString &account, const QString &chatId) const
{
    const auto it = m_accounts.constFind(account);
    return it == m_accounts.cend() ? QString() : it->drafts.value(chatId);
}

QHash<QString, QString> SharedDrafts::drafts(const QString &account) const
{
    return m_accounts.value(account).drafts;
}

void SharedDrafts::write(const QString &account, const QString &chatId, const QString &text, quint64 writer)
{
    if (account.isEmpty() || chatId.isEmpty())
        return;
    Account &a = m_accounts[account];
    if (text.isEmpty()) {
        if (!a.drafts.remove(chatId))
            return;
    } else {
        // An unchanged text emits nothing; otherwise two windows that write back what they hear
        // could answer each other without end.
        const auto it = a.drafts.constFind(chatId);
        if (it != a.drafts.cend() && *it == text)
            return;
        a.drafts.insert(chatId, text);
    }
    emit changed(account, chatId, writer);
}

void SharedDrafts::markTyped(const QString &account, const QString &chatId, qint64 atMs)
{
    if (account.isEmpty() || chatId.isEmpty())
        return;
    m_accounts[account].typedAt.insert(chatId, atMs);
}

bool SharedDrafts::recentlyTyped(const QString &account, const QString &chatId, qint64 nowMs, qint64 windowMs) const
{
    const auto it = m_accounts.constFind(account);
    if (it == m_accounts.cend())
        return false;
    const auto at = it->typedAt.constFind(chatId);
    // The window's end is exclusive: typed at 50000 with a window of 3000, 52999 still counts and
    // 53000 does not.
    return at != it->typedAt.cend() && nowMs - *at < windowMs;
}

void SharedDrafts::setOpen(const QString &account, quint64 writer, const QString &chatId)
{
    if (account.isEmpty())
        return;
    Account &a = m_accounts[account];
    if (chatId.isEmpty())
        a.open.remove(writer);
    else
        a.open.insert(writer, chatId);
}

bool SharedDrafts::openElsewhere(const QString &account, const QString &chatId, quint64 writer) const
{
    const auto it = m_accounts.constFind(account);
    if (it == m_accounts.cend() || chatId.isEmpty())
        return false;
    for (auto open = it->open.cbegin(); open != it->open.cend(); ++open)
        if (open.key() != writer && open.value() == chatId)
            return true;
    return false;
}

void SharedDrafts::pushed(const QString &account, const QString &chatId, const QString &text, qint64 atMs)
{
    if (account.isEmpty() || chatId.isEmpty())
        return;
    auto &list = m_accounts[account].pushes[chatId];
    // New entries go to the back, so the oldest stand in front. Trimming before the append keeps
    // the list at 16 or fewer: a 17th push within the minute drops the first.
    while (!list.empty() && (list.size() >= kPushesKept || atMs - list.front().second >= kEchoMs))
        list.pop_front();
    list.emplace_back(text, atMs);
}

bool SharedDrafts::isOlderOwnEcho(
    const QString &account, const QString &chatId, const QString &text, qint64 nowMs) const
{
    const auto it = m_accounts.constFind(account);
    // The current draft is no older edit. A chat without a draft compares as the empty text here.
    if (it == m_accounts.cend() || it->drafts.value(chatId) == text)
        return false;
    const auto pushes = it->pushes.constFind(chatId);
    if (pushes == it->pushes.cend())
        return false;
    for (const auto &[sent, atMs] : *pushes)
        if (sent == text && nowMs - atMs < kEchoMs)
            return true;
    return false;
}

void SharedDrafts::clearAccount(const QString &account)
{
    const auto it = m_accounts.find(account);
    if (it == m_accounts.end())
        return;
    // The keys are copied and the maps emptied before the first signal, so a slot that reads or
    // writes drafts meets the cleared state and cannot disturb the loop.
    const QStringList dropped = it->drafts.keys();
    it->drafts.clear();
    it->typedAt.clear();
    it->pushes.clear();
    for (const QString &chatId : dropped)
        emit changed(account, chatId, 0);
}

} // namespace state
