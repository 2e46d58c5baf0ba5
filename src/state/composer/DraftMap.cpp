/*
 * Changes the map first and names the chat to the listener afterwards, so a listener that reads
 * back sees the new state; calls that change nothing stay silent.
 */
#include "state/composer/DraftMap.h"

#include <QStringList>

namespace state {

void DraftMap::insert(const QString &chatId, const QString &text)
{
    const auto it = m_drafts.constFind(chatId);
    if (it != m_drafts.cend() && *it == text)
        return;
    m_drafts.insert(chatId, text);
    tell(chatId);
}

bool DraftMap::remove(const QString &chatId)
{
    if (!m_drafts.remove(chatId))
        return false;
    tell(chatId);
    return true;
}

void DraftMap::clear()
{
    // The ids are copied first because tell() needs them after the map is emptied.
    const QStringList ids = m_drafts.keys();
    m_drafts.clear();
    for (const QString &id : ids)
        tell(id);
}

void DraftMap::tell(const QString &chatId) const
{
    if (m_changed)
        m_changed(chatId);
}

} // namespace state
