/*
 * Keeps the chats in a vector in display order, with a hash from id to row beside it for quick
 * lookup. Every change of rows has to be wrapped in the matching begin and end calls of the Qt
 * model and followed by an update of the hash. Changes inside a row go through changedRoles, which
 * compares the old and new record so that the view refreshes only what differs. setChats applies a
 * whole new list in this way, and the other methods handle a single chat.
 */
#include "state/ChatListModel.h"

#include <algorithm>

namespace state {

ChatListModel::ChatListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const model::Chat &c = m_rows[size_t(index.row())];
    switch (role) {
    case IdRole:
    case Qt::DisplayRole:
        return role == IdRole ? c.id : c.name;
    case NameRole:
        return c.name;
    case AvatarGradientRole:
        return c.av;
    case InitialsRole:
        return c.txt;
    case AvatarUrlRole:
        return c.avatarUrl;
    case OnlineRole:
        return c.online;
    case PreviewRole:
        return c.prev;
    case TimeRole:
        return c.timeLabel();
    case TimeUnixRole:
        return c.timeUnix;
    case UnreadRole:
        return c.unread;
    case MentionCountRole:
        return c.mentionCount;
    case PinRole:
        return c.pin;
    case MuteRole:
        return c.mute;
    case ArchivedRole:
        return c.archived;
    case PeerIdRole:
        return c.peerId;
    case GroupRole:
        return c.group;
    case BotRole:
        return c.bot;
    case KindRole:
        return c.kind;
    case SavedRole:
        return c.saved;
    case DraftRole:
        return c.draft;
    case VerifiedRole:
        return c.verified;
    case StatusRole:
        return c.status;
    case EmojiStatusRole:
        return c.emojiStatus;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatListModel::roleNames() const
{
    static const QHash<int, QByteArray> names{
        {IdRole, "chatId"},
        {NameRole, "name"},
        {AvatarGradientRole, "avatarGradient"},
        {InitialsRole, "initials"},
        {AvatarUrlRole, "avatarUrl"},
        {OnlineRole, "online"},
        {PreviewRole, "preview"},
        {TimeRole, "timeText"},
        {TimeUnixRole, "timeUnix"},
        {UnreadRole, "unread"},
        {MentionCountRole, "mentionCount"},
        {PinRole, "pinned"},
        {MuteRole, "muted"},
        {ArchivedRole, "archived"},
        {PeerIdRole, "peerId"},
        {GroupRole, "isGroup"},
        {BotRole, "isBot"},
        {KindRole, "kind"},
        {SavedRole, "isSaved"},
        {DraftRole, "draft"},
        {VerifiedRole, "verified"},
        {StatusRole, "status"},
        {EmojiStatusRole, "emojiStatus"},
    };
    return names;
}

// Compares the two records field by field. An empty result means they are equal, and callers rely
// on that to skip both the write and the signal.
QList<int> ChatListModel::changedRoles(const model::Chat &a, const model::Chat &b)
{
    QList<int> roles;
    auto check = [&](bool differs, int role) {
        if (differs)
            roles.push_back(role);
    };
    check(a.name != b.name, NameRole);
    check(a.av != b.av, AvatarGradientRole);
    check(a.txt != b.txt, InitialsRole);
    check(a.avatarUrl != b.avatarUrl, AvatarUrlRole);
    check(a.online != b.online, OnlineRole);
    check(a.prev != b.prev, PreviewRole);
    // The time text is reported when either the text field or the timestamp differs, so a new
    // timestamp alone gives both TimeRole and TimeUnixRole.
    check(a.time != b.time || a.timeUnix != b.timeUnix, TimeRole);
    check(a.timeUnix != b.timeUnix, TimeUnixRole);
    check(a.unread != b.unread, UnreadRole);
    check(a.mentionCount != b.mentionCount, MentionCountRole);
    check(a.pin != b.pin, PinRole);
    check(a.mute != b.mute, MuteRole);
    check(a.archived != b.archived, ArchivedRole);
    check(a.peerId != b.peerId, PeerIdRole);
    check(a.group != b.group, GroupRole);
    check(a.bot != b.bot, BotRole);
    check(a.kind != b.kind, KindRole);
    check(a.saved != b.saved, SavedRole);
    check(a.draft != b.draft, DraftRole);
    check(a.verified != b.verified, VerifiedRole);
    check(a.status != b.status, StatusRole);
    check(a.emojiStatus != b.emojiStatus, EmojiStatusRole);
    if (roles.isEmpty() && !(a == b))
        roles.push_back(IdRole); // a field no role shows: still tell delegates that read the record
    return roles;
}

// Rewrites the hash for rows from..to, both included. Bounds outside the list are cut off, so a
// call after the last row was removed does nothing.
void ChatListModel::reindex(int from, int to)
{
    for (int i = std::max(from, 0); i <= to && i < int(m_rows.size()); ++i)
        m_rowById.insert(m_rows[size_t(i)].id, i);
}

// With rows A B C D and the wanted list C A E, the first pass removes D and B and leaves A C. The
// second moves C from row 1 to row 0, finds A in place at row 1 and inserts E at row 2.
void ChatListModel::setChats(const std::vector<model::Chat> &chats)
{
    const int before = count();
    // Used only to tell whether an id is still wanted.
    QHash<QString, int> wanted;
    wanted.reserve(qsizetype(chats.size()));
    for (int i = 0; i < int(chats.size()); ++i)
        wanted.insert(chats[size_t(i)].id, i);

    // Removals, from the end so earlier rows keep their places.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (wanted.contains(m_rows[size_t(row)].id))
            continue;
        beginRemoveRows({}, row, row);
        // The hash entry goes first, while the row that holds the id still exists.
        m_rowById.remove(m_rows[size_t(row)].id);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        // The rows below have moved up by one, and the next pass looks up places in the hash.
        reindex(row, int(m_rows.size()) - 1);
    }
    // Walk the wanted order: a row in place is updated, one further down moves up, a new one is inserted.
    for (int i = 0; i < int(chats.size()); ++i) {
        const model::Chat &want = chats[size_t(i)];
        // After step i the rows 0 to i match the wanted order. With unique ids a listed chat is
        // therefore found at i or further down, and -1 means it has to be inserted.
        const int at = m_rowById.value(want.id, -1);
        if (at == i) {
            const auto roles = changedRoles(m_rows[size_t(i)], want);
            if (!roles.isEmpty()) {
                m_rows[size_t(i)] = want;
                emit dataChanged(index(i), index(i), roles);
            }
            continue;
        }
        if (at > i) {
            // Qt takes the target as the row to insert before. For a move upwards that is also the
            // final row, so i needs no correction.
            beginMoveRows({}, at, at, {}, i);
            model::Chat moved = std::move(m_rows[size_t(at)]);
            m_rows.erase(m_rows.begin() + at);
            m_rows.insert(m_rows.begin() + i, std::move(moved));
            endMoveRows();
            // Only the rows between the two places have shifted: a move from 5 to 2 renumbers 2 to
            // 5.
            reindex(i, at);
            // A moved chat may have new content as well; this is reported apart from the move, at
            // its new row.
            const auto roles = changedRoles(m_rows[size_t(i)], want);
            if (!roles.isEmpty()) {
                m_rows[size_t(i)] = want;
                emit dataChanged(index(i), index(i), roles);
            }
            continue;
        }
        beginInsertRows({}, i, i);
        m_rows.insert(m_rows.begin() + i, want);
        endInsertRows();
        // An insert pushes down everything below it, so the hash is renewed to the end of the
        // list.
        reindex(i, int(m_rows.size()) - 1);
    }
    // Compares the totals only: one chat removed and another inserted leave the count as it was,
    // and no signal is sent.
    if (count() != before)
        emit countChanged();
}

void ChatListModel::updateChat(const model::Chat &chat)
{
    const int row = rowOf(chat.id);
    if (row < 0)
        return;
    const auto roles = changedRoles(m_rows[size_t(row)], chat);
    if (roles.isEmpty())
        return;
    m_rows[size_t(row)] = chat;
    emit dataChanged(index(row), index(row), roles);
}

// The change runs on a copy, because updateChat needs the old record intact to find the roles that
// differ. The result is true for a listed chat even when nothing changed.
bool ChatListModel::modifyChat(const QString &id, const std::function<void(model::Chat &)> &change)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    model::Chat updated = m_rows[size_t(row)];
    change(updated);
    updated.id = id; // the id is the row's key
    updateChat(updated);
    return true;
}

// The pointer leads into the row vector, so it must not be kept across a call that inserts,
// removes or moves rows.
const model::Chat *ChatListModel::find(const QString &id) const
{
    const int row = rowOf(id);
    return row < 0 ? nullptr : &m_rows[size_t(row)];
}

bool ChatListModel::moveToFront(const QString &id)
{
    const int row = rowOf(id);
    // Covers both an absent chat (-1) and one already first (0). Qt also refuses to move a row
    // onto itself.
    if (row <= 0)
        return false;
    beginMoveRows({}, row, row, {}, 0);
    model::Chat moved = std::move(m_rows[size_t(row)]);
    m_rows.erase(m_rows.begin() + row);
    m_rows.insert(m_rows.begin(), std::move(moved));
    endMoveRows();
    // Rows below the old place keep their numbers, so only 0 to row are renewed.
    reindex(0, row);
    return true;
}

bool ChatListModel::removeChat(const QString &id)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    beginRemoveRows({}, row, row);
    m_rowById.remove(id);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    // Starts at the removed row, since the chats above it have not moved.
    reindex(row, int(m_rows.size()) - 1);
    emit countChanged();
    return true;
}

void ChatListModel::insertFront(const model::Chat &chat)
{
    // A listed chat is updated and moved instead, so an id never takes two rows and the count
    // stays the same.
    if (rowOf(chat.id) >= 0) {
        updateChat(chat);
        moveToFront(chat.id);
        return;
    }
    beginInsertRows({}, 0, 0);
    m_rows.insert(m_rows.begin(), chat);
    endInsertRows();
    reindex(0, int(m_rows.size()) - 1);
    emit countChanged();
}

// The one place that resets the model, which makes views drop their delegates. An empty list is
// left alone and sends no signal.
void ChatListModel::clear()
{
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    m_rowById.clear();
    endResetModel();
    emit countChanged();
}

} // namespace state
