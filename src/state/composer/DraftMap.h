#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace state {

// The saved drafts of chats other than the open one, by chat id. Every change names its chat to one
// listener, so the chat row of that chat (and only that one) shows the new draft line.
class DraftMap
{
public:
    using Changed = std::function<void(const QString &chatId)>;

    void setListener(Changed changed) { m_changed = std::move(changed); }

    QString value(const QString &chatId) const { return m_drafts.value(chatId); }
    bool contains(const QString &chatId) const { return m_drafts.contains(chatId); }
    bool isEmpty() const { return m_drafts.isEmpty(); }
    void insert(const QString &chatId, const QString &text);
    // True when the chat had a draft.
    bool remove(const QString &chatId);
    void clear();

private:
    void tell(const QString &chatId) const;

    QHash<QString, QString> m_drafts;
    Changed m_changed;
};

} // namespace state
