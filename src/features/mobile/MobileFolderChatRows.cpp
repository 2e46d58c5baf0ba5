/*
 * Turns chats into plain row values and serves them to QML as a list model. The owner builds a
 * complete new list with FolderChatRow::of() and hands it to show(), where syncRows() matches old
 * and new rows by chat id and tells the view just the differences.
 */
#include "features/mobile/MobileFolderChatRows.h"

namespace mobile {

FolderChatRow FolderChatRow::of(const model::Chat &chat, bool ticked)
{
    // The saved-messages chat shows its bookmark, never a photo.
    return {chat.id, chat.name, chat.av, chat.txt, chat.saved ? QString() : chat.avatarUrl, chat.saved, ticked};
}

QVariant FolderChatRow::data(int role) const
{
    switch (role) {
    case ChatIdRole:
        return chatId;
    case NameRole:
        return name;
    case GradientRole:
        return gradient;
    case InitialsRole:
        return initials;
    case PhotoRole:
        return photo;
    case SavedRole:
        return saved;
    case TickedRole:
        return ticked;
    default:
        return {};
    }
}

// Leaves out chatId, as syncRows() compares two rows of the same key. A field missing here would
// go stale: with no role reported, syncRows() keeps the old row.
QList<int> FolderChatRow::changedRoles(const FolderChatRow &a, const FolderChatRow &b)
{
    QList<int> roles;
    if (a.name != b.name)
        roles << NameRole;
    if (a.gradient != b.gradient)
        roles << GradientRole;
    if (a.initials != b.initials)
        roles << InitialsRole;
    if (a.photo != b.photo)
        roles << PhotoRole;
    if (a.saved != b.saved)
        roles << SavedRole;
    if (a.ticked != b.ticked)
        roles << TickedRole;
    return roles;
}

MobileFolderChatRows::MobileFolderChatRows(QObject *parent)
    : QAbstractListModel(parent)
{ }

QVariant MobileFolderChatRows::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, which the size_t cast below would turn into a huge position.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    return m_rows[size_t(index.row())].data(role);
}

QHash<int, QByteArray> MobileFolderChatRows::roleNames() const
{
    static const QHash<int, QByteArray> kNames{{FolderChatRow::ChatIdRole, "chatId"}, {FolderChatRow::NameRole, "name"},
        {FolderChatRow::GradientRole, "gradient"}, {FolderChatRow::InitialsRole, "initials"},
        {FolderChatRow::PhotoRole, "photo"}, {FolderChatRow::SavedRole, "saved"},
        {FolderChatRow::TickedRole, "ticked"}};
    return kNames;
}

void MobileFolderChatRows::show(const std::vector<FolderChatRow> &rows)
{
    // Taken first because syncRows() edits m_rows in place. Swapping one chat for another leaves
    // the count equal and emits nothing.
    const int before = rowCount();
    syncRows(*this, m_rows, rows);
    if (rowCount() != before)
        emit countChanged();
}

} // namespace mobile
