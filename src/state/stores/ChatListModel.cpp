/*
 * Presents chats as a flat Qt list model that reports changes as narrowly as it can. Records sit
 * in slots that don't move; the order is a list of slot numbers, with reverse indexes from slot to
 * row and from id to slot, so reordering shifts integers rather than records. Whole lists are
 * merged by difference, single chats by id, and both compare records to find the roles to signal.
 * Values computed by the context are remembered as views read them, so later refreshes signal only
 * rows whose value moved. Placement and pin rank are kept by id, apart from the rows.
 */
#include "state/stores/ChatListModel.h"

#include "state/stores/ChatRowContext.h"
#include "state/stores/MessagePreview.h"

#include <algorithm>

namespace state {

ChatListModel::ChatListModel(QObject *parent)
    : ChatRows(parent)
{ }

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent must report zero.
    return parent.isValid() ? 0 : int(m_order.size());
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_order.size()))
        return {};
    const model::Chat &c = chatAt(index.row());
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
    case TypingRole:
        return m_context ? m_context->typingLine(c.id) : QString();
    case MarksRole: {
        const int marks = m_context ? m_context->deliveryMarks(c.id) : 0;
        // Remembers what the view was given. marksMoved compares against this, so a row whose
        // marks were never read causes no signal.
        m_shownMarks.insert(c.id, marks);
        return marks;
    }
    case CallRole:
        // Yields false when there is no context.
        return m_context && m_context->callRunning(c.id);
    case PlacementRole:
        return int(placement(c.id));
    case PinRankRole:
        return pinRank(c.id);
    case PeerReadSeqRole:
        return c.peerReadSeq;
    case PreviewLineRole: {
        const QString line = m_context ? m_context->previewLine(c) : c.prev;
        // Only lines that depend on messages are remembered, which limits the work of
        // messagesChanged; a chat whose preview no longer does is forgotten.
        if (previewFollowsMessages(c.prev))
            m_shownLines.insert(c.id, line);
        else
            m_shownLines.remove(c.id);
        return line;
    }
    case DraftLineRole: {
        const QString line = m_context ? m_context->draftLine(c.id) : QString();
        // An empty line is recorded too, so the first draft typed later counts as a change.
        m_shownDrafts.insert(c.id, line);
        return line;
    }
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
        {TypingRole, "typing"},
        {MarksRole, "marks"},
        {CallRole, "calling"},
        {PlacementRole, "placement"},
        {PinRankRole, "pinRank"},
        {PeerReadSeqRole, "peerReadSeq"},
        {PreviewLineRole, "previewLine"},
        {DraftLineRole, "draftLine"},
    };
    return names;
}

// An empty result means the records are equal, and callers then skip both the store and the
// signal. Any difference must therefore give at least one role, which the fallback at the end
// ensures.
QList<int> ChatListModel::changedRoles(const model::Chat &a, const model::Chat &b)
{
    // Most rows of a poll come back as they were: one comparison answers for them.
    if (a == b)
        return {};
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
    check(a.prev != b.prev, PreviewLineRole);
    // The label, not its inputs: messages within one minute leave the row's time as it is.
    check((a.time != b.time || a.timeUnix != b.timeUnix) && a.timeLabel() != b.timeLabel(), TimeRole);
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
    check(a.peerReadSeq != b.peerReadSeq, PeerReadSeqRole);
    if (roles.isEmpty())
        roles.push_back(IdRole); // a field no role shows: still tell delegates that read the record
    return roles;
}

// Restores the slot-to-row index for rows from..to, both included and clamped to the list. It must
// run after each change of m_order and before the matching end call, because views may look rows
// up by id as soon as they are told.
void ChatListModel::reindex(int from, int to)
{
    for (int i = std::max(from, 0); i <= to && i < int(m_order.size()); ++i)
        m_rowOfSlot[size_t(m_order[size_t(i)])] = i;
}

// Stores the record and registers its id, preferring the slot freed last: after 4 and then 7 are
// released, 7 is handed out first. The row stays -1 until the caller places the slot in m_order
// and reindexes.
int ChatListModel::takeSlot(const model::Chat &chat)
{
    int slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_slots[size_t(slot)] = chat;
    } else {
        slot = int(m_slots.size());
        m_slots.push_back(chat);
        // Kept the same length as m_slots, since both are indexed by slot.
        m_rowOfSlot.push_back(-1);
    }
    m_slotById.insert_or_assign(chat.id, slot);
    return slot;
}

void ChatListModel::releaseSlot(int slot)
{
    // The id has to be read from the record before the next line blanks it.
    m_slotById.erase(m_slots[size_t(slot)].id);
    m_slots[size_t(slot)] = model::Chat();
    m_rowOfSlot[size_t(slot)] = -1;
    m_freeSlots.push_back(slot);
}

// Turns the current rows into the given list with one signal per row change, so views keep their
// state. From A B C D to C A E: D and B are removed, C moves above A, A stays, E is inserted. Ids
// in the list must be distinct, as a slot stands for one row.
void ChatListModel::setChats(const std::vector<model::Chat> &chats)
{
    const int before = count();
    // The rows still wanted, found through the row index the model keeps anyway. Each chat's slot is looked up
    // once: a kept chat keeps its slot through the removals and moves below, so its row is read off the slot.
    // A poll mostly keeps the order: the row at the same place is looked at before the index.
    std::vector<bool> wanted(m_order.size(), false);
    // -1 marks a chat without a slot, which the walk below inserts.
    std::vector<int> slotOf(chats.size(), -1);
    for (size_t i = 0; i < chats.size(); ++i) {
        if (i < m_order.size() && m_slots[size_t(m_order[i])].id == chats[i].id) {
            slotOf[i] = m_order[i];
            wanted[i] = true;
        } else if (const auto it = m_slotById.find(chats[i].id); it != m_slotById.end()) {
            slotOf[i] = it->second;
            // Indexed by the old rows, which is valid because nothing has been removed yet.
            wanted[size_t(m_rowOfSlot[size_t(it->second)])] = true;
        }
    }

    // Removals, from the end so earlier rows keep their places.
    for (int row = int(m_order.size()) - 1; row >= 0; --row) {
        if (wanted[size_t(row)])
            continue;
        beginRemoveRows({}, row, row);
        releaseSlot(m_order[size_t(row)]);
        m_order.erase(m_order.begin() + row);
        // Only rows from the gap onward shifted up by one.
        reindex(row, int(m_order.size()) - 1);
        endRemoveRows();
    }
    // Walk the wanted order: a row in place is updated, one further down moves up, a new one is inserted.
    for (int i = 0; i < int(chats.size()); ++i) {
        const model::Chat &want = chats[size_t(i)];
        // Read afresh at each step, since earlier moves and inserts shift the rows below. Rows
        // above i are settled, so a kept chat is found at i or further down.
        const int at = slotOf[size_t(i)] >= 0 ? m_rowOfSlot[size_t(slotOf[size_t(i)])] : -1;
        if (at == i) {
            auto roles = changedRoles(recordAt(i), want);
            if (!roles.isEmpty()) {
                // The record is replaced before the signal, because views read the row again while
                // handling it.
                recordAt(i) = want;
                addMarks(want.id, roles);
                emit dataChanged(index(i), index(i), roles);
            }
            continue;
        }
        if (at > i) {
            // Qt takes the destination as the row to insert before, which for an upward move is
            // simply i.
            beginMoveRows({}, at, at, {}, i);
            // Takes one element up and shifts the rest down: with i = 0 and at = 2, A B C becomes
            // C A B. Only i..at changes, hence the range reindexed.
            std::rotate(m_order.begin() + i, m_order.begin() + at, m_order.begin() + at + 1);
            reindex(i, at);
            endMoveRows();
            auto roles = changedRoles(recordAt(i), want);
            if (!roles.isEmpty()) {
                recordAt(i) = want;
                addMarks(want.id, roles);
                emit dataChanged(index(i), index(i), roles);
            }
            continue;
        }
        beginInsertRows({}, i, i);
        // Taking a slot leaves m_order alone, so the iterator passed with it stays valid.
        m_order.insert(m_order.begin() + i, takeSlot(want));
        reindex(i, int(m_order.size()) - 1);
        endInsertRows();
    }
    // Compares totals only: one chat leaving while another arrives sends no countChanged.
    if (count() != before)
        emit countChanged();
}

// An unknown id is ignored and an equal record sends nothing, so callers may pass every refreshed
// chat.
void ChatListModel::updateChat(const model::Chat &chat)
{
    const int row = rowOf(chat.id);
    if (row < 0)
        return;
    auto roles = changedRoles(chatAt(row), chat);
    if (roles.isEmpty())
        return;
    recordAt(row) = chat;
    addMarks(chat.id, roles);
    emit dataChanged(index(row), index(row), roles);
}

// The change is made on a copy, because updateChat needs the old record to work out the roles.
// True means the chat exists, even if nothing changed.
bool ChatListModel::modifyChat(const QString &id, const std::function<void(model::Chat &)> &change)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    model::Chat updated = chatAt(row);
    change(updated);
    updated.id = id; // the id is the row's key
    updateChat(updated);
    return true;
}

bool ChatListModel::moveToFront(const QString &id)
{
    const int row = rowOf(id);
    // Covers both an unknown id (-1) and a chat already in front (0).
    if (row <= 0)
        return false;
    beginMoveRows({}, row, row, {}, 0);
    std::rotate(m_order.begin(), m_order.begin() + row, m_order.begin() + row + 1);
    reindex(0, row);
    endMoveRows();
    return true;
}

bool ChatListModel::removeChat(const QString &id)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    beginRemoveRows({}, row, row);
    // The slot number is read from m_order here, so the row is erased only afterwards.
    releaseSlot(m_order[size_t(row)]);
    m_order.erase(m_order.begin() + row);
    reindex(row, int(m_order.size()) - 1);
    endRemoveRows();
    emit countChanged();
    return true;
}

// A known chat is updated and moved instead, which keeps ids unique and the count unchanged.
void ChatListModel::insertFront(const model::Chat &chat)
{
    if (rowOf(chat.id) >= 0) {
        updateChat(chat);
        moveToFront(chat.id);
        return;
    }
    beginInsertRows({}, 0, 0);
    m_order.insert(m_order.begin(), takeSlot(chat));
    reindex(0, int(m_order.size()) - 1);
    endInsertRows();
    emit countChanged();
}

// Empties the remembered values even without rows, but resets the views only if there were some.
// Placement and pin ranks are kept, being stored by id.
void ChatListModel::clear()
{
    m_shownMarks.clear();
    m_shownDrafts.clear();
    m_shownLines.clear();
    if (m_order.empty())
        return;
    beginResetModel();
    m_slots.clear();
    m_freeSlots.clear();
    m_order.clear();
    m_rowOfSlot.clear();
    m_slotById.clear();
    endResetModel();
    emit countChanged();
}

// An id without a row is ignored, so callers need not check whether the chat is listed.
void ChatListModel::emitRow(const QString &id, const QList<int> &roles)
{
    const int row = rowOf(id);
    if (row >= 0)
        emit dataChanged(index(row), index(row), roles);
}

// Completes the roles of a changed record before it is signalled. The delivery marks depend on the
// last message and on how far the peer has read, so they are checked only when one of those fields
// moved.
void ChatListModel::addMarks(const QString &id, QList<int> &roles) const
{
    if (roles.contains(PreviewLineRole))
        m_shownLines.remove(id); // read again with the new preview
    if ((roles.contains(PreviewRole) || roles.contains(PeerReadSeqRole)) && marksMoved(id))
        roles.push_back(MarksRole);
}

// False without a context or if the marks were never read. The remembered value is not updated
// here but in data(), so the answer stays true until a view reads the row again.
bool ChatListModel::marksMoved(const QString &id) const
{
    const auto shown = m_shownMarks.constFind(id);
    return m_context && shown != m_shownMarks.cend() && *shown != m_context->deliveryMarks(id);
}

// Signals without comparing; the caller has already decided which roles changed.
void ChatListModel::contextChanged(const QString &chatId, const QList<int> &roles)
{
    emitRow(chatId, roles);
}

void ChatListModel::refreshMarks(const QString &chatId)
{
    if (marksMoved(chatId))
        emitRow(chatId, {MarksRole});
}

void ChatListModel::draftChanged(const QString &chatId)
{
    const auto shown = m_shownDrafts.constFind(chatId);
    if (!m_context || shown == m_shownDrafts.cend())
        return; // never shown: the view reads it when it shows the row
    const QString now = m_context->draftLine(chatId);
    if (*shown == now)
        return;
    // Updated before the signal, unlike the marks, so a second call with the same draft is silent
    // even if no view has read the row yet.
    m_shownDrafts.insert(chatId, now);
    emitRow(chatId, {DraftLineRole});
}

// One signal spans all rows; the remembered lines are renewed as views read them.
void ChatListModel::languageChanged()
{
    if (!m_order.empty())
        emit dataChanged(index(0), index(int(m_order.size()) - 1), {PreviewLineRole});
}

void ChatListModel::messagesChanged()
{
    if (!m_context)
        return;
    // Collected first: the views read the rows again while they hear of them.
    QHash<QString, QList<int>> changed;
    for (auto it = m_shownLines.begin(); it != m_shownLines.end(); ++it) {
        // Remembered lines can outlive their row, so an id without a chat is passed over.
        const model::Chat *chat = find(it.key());
        if (!chat)
            continue;
        QString now = m_context->previewLine(*chat);
        if (*it != now) {
            *it = std::move(now);
            // Roles are gathered per chat, so a row whose line and marks both moved gets one
            // signal.
            changed[it.key()] << PreviewLineRole;
        }
    }
    // The marks follow the last message too: a poll, GIF or sticker confirmed by the service changes no preview,
    // and its row kept the clock of a message still on its way.
    for (auto it = m_shownMarks.cbegin(); it != m_shownMarks.cend(); ++it)
        if (marksMoved(it.key()))
            changed[it.key()] << MarksRole;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        emitRow(it.key(), it.value());
}

// Deleted wins when an id is in both sets.
ChatListModel::Placement ChatListModel::placement(const QString &id) const
{
    if (m_deleted.contains(id))
        return Placement::Deleted;
    return m_archived.contains(id) ? Placement::Archive : Placement::List;
}

// Finds the ids whose membership differs, then applies them one by one. If archived goes from {a,
// b} to {b, c}, only a and c are touched.
void ChatListModel::setPlacement(const QSet<QString> &archived, const QSet<QString> &deleted)
{
    if (archived == m_archived && deleted == m_deleted)
        return;
    QSet<QString> touched;
    for (const QSet<QString> *set :
        std::initializer_list<const QSet<QString> *>{&archived, &m_archived, &deleted, &m_deleted})
        for (const QString &id : *set)
            if (archived.contains(id) != m_archived.contains(id) || deleted.contains(id) != m_deleted.contains(id))
                touched.insert(id);
    // One chat at a time: whoever follows the rows sees one row change at each signal.
    for (const QString &id : std::as_const(touched)) {
        if (archived.contains(id))
            m_archived.insert(id);
        else
            m_archived.remove(id);
        if (deleted.contains(id))
            m_deleted.insert(id);
        else
            m_deleted.remove(id);
        emitRow(id, {PlacementRole});
    }
}

// Ranks are positions in the list, and the first occurrence of a repeated id counts: a, b, a gives
// a 0 and b 1.
void ChatListModel::setPinOrder(const QStringList &order)
{
    QHash<util::TextKey, int> ranks;
    for (int i = 0; i < order.size(); ++i)
        if (!ranks.contains(order[i]))
            ranks.insert(order[i], i);
    if (ranks == m_pinRank)
        return;
    QStringList touched;
    // Ids that lost their pin come first, then those whose rank moved. From a, b, c to c, a: b
    // loses its rank, c goes from 2 to 0 and a from 0 to 1.
    for (auto it = m_pinRank.cbegin(); it != m_pinRank.cend(); ++it)
        if (!ranks.contains(it.key()))
            touched << it.key();
    // An id not ranked before reads as kUnrankedPin, so a new pin shows up as a difference.
    for (const QString &id : order)
        if (m_pinRank.value(id, kUnrankedPin) != ranks.value(id) && !touched.contains(id))
            touched << id;
    // One chat at a time, as above.
    for (const QString &id : std::as_const(touched)) {
        if (const auto it = ranks.constFind(id); it != ranks.cend())
            m_pinRank.insert(id, *it);
        else
            m_pinRank.remove(id);
        // The rank is stored even when the chat has no row yet, and data() finds it by id once it
        // does.
        emitRow(id, {PinRankRole});
    }
}

} // namespace state
