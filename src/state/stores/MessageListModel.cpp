/*
 * Presents one chat's messages as the rows of a Qt list model. A list for another chat resets the
 * model; a list for the same chat is turned into row inserts, removals and moves, first by the
 * cheap cases in applyFast, then by a full comparison in apply. Lookups from a record to its row
 * go through m_rowByPtr plus m_shift, so code that edits m_rows must keep that index in step or
 * mark it dirty. The comparison looks at which records are listed and where, not at their content:
 * a record edited in place has to be reported through refresh.
 */
#include "state/stores/MessageListModel.h"

#include "state/stores/MessageKey.h"

#include "models/LocalTime.h"

#include <QDateTime>

#include <algorithm>

namespace state {

namespace {

// The first match wins, so the order of the tests ranks the kinds: a message with both a poll and
// media is a "poll", and one with an attachment and media is a "file". Plain "text" is what
// remains when nothing else matched.
QString kindOf(const model::Message &m)
{
    if (m.system)
        return QStringLiteral("system");
    if (m.poll)
        return QStringLiteral("poll");
    if (m.call)
        return QStringLiteral("call");
    if (m.voice)
        return QStringLiteral("voice");
    if (m.circle)
        return QStringLiteral("circle");
    if (m.gif)
        return QStringLiteral("gif");
    if (m.sticker || m.customSticker)
        return QStringLiteral("sticker");
    if (m.attach)
        return QStringLiteral("file");
    if (!m.media.isEmpty() || m.photo)
        return QStringLiteral("media");
    return QStringLiteral("text");
}

// A "yyyy-MM-dd" key (year unpadded) that names a real day.
QString usableDay(const model::Message &m)
{
    // A day read off the message's time is always one; only the service's own text needs the check.
    if (QString fromTime = model::LocalTime::date(m.timeUnix, {}); !fromTime.isEmpty())
        return fromTime;
    const QString &day = m.date;
    const qsizetype dash = day.indexOf(QLatin1Char('-'));
    // For "2024-05-07" the first dash is at 4, the size is 10 = 4 + 6 and the second dash is at 7
    // = 4 + 3. The size is tested before day[dash + 3] is read, which keeps that index inside the
    // string. A dash at 0 or no dash at all fails the first test.
    if (dash < 1 || day.size() != dash + 6 || day[dash + 3] != QLatin1Char('-'))
        return {};
    bool okY = false, okM = false, okD = false;
    const QDate d(day.left(dash).toInt(&okY), day.mid(dash + 1, 2).toInt(&okM), day.mid(dash + 4, 2).toInt(&okD));
    // The shape alone is not enough: "2024-02-30" passes the checks above and is turned down here
    // by isValid().
    return okY && okM && okD && d.isValid() ? day : QString();
}

} // namespace

// Gives a text that differs when a count, an own mark or the order of the reactions differs, for
// instance "x:3:1,y:1:0" for two of them. No reactions give an empty string.
QString reactionSig(const QList<model::Reaction> &reacts)
{
    QStringList parts;
    for (const auto &r : reacts)
        parts << r.e + u':' + QString::number(r.n) + u':' + QString::number(r.me);
    return parts.join(u',');
}

// A text to compare before and after a change: it moves when one of the fields below does. A field
// left out, such as seq or media, can change without the signature showing it, so whatever a row
// must follow live has to be in this list.
QString messageLiveSig(const model::Message &m)
{
    const QChar sep = u'|';
    QString poll;
    // An open poll the user voted in, with five voters, reads "0|1|5|3:1:Yes,2:0:No". Without a
    // poll the string stays empty but still takes its place among the parts.
    if (m.poll) {
        poll = QString::number(m.poll->isClosed()) + sep + QString::number(m.poll->iVoted) + sep
            + QString::number(m.poll->totalVoters) + sep;
        QStringList options;
        for (const auto &o : m.poll->options)
            options << QString::number(o.votes) + u':' + QString::number(o.me) + u':' + o.text;
        poll += options.join(u',');
    }
    // Absent values go in as empty strings, so the number and order of the parts are the same for
    // every message.
    const QStringList parts{
        m.text.value_or(QString()),
        QString::number(m.edited),
        QString::number(m.translating),
        QString::number(m.translationFailed),
        QString::number(m.translationShown),
        m.translation.value_or(QString()),
        m.uploadStatus(),
        QString::number(m.uploadProgress()),
        m.uploadError(),
        // An echo turns from waiting to sent when the service gives it its id.
        m.id.value_or(QString()),
        poll,
        reactionSig(m.reacts),
        QString::number(int(m.transcriptState)),
        QString::number(m.transcriptShown),
        m.transcript.value_or(QString()),
        // A quote changes in place when the message it quotes is deleted or hidden.
        m.reply ? m.reply->name + sep + m.reply->text : QString(),
    };
    return parts.join(sep);
}

MessageListModel::MessageListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // A row's run flags follow its neighbours: a message arriving or leaving changes the rows around it.
    connect(this, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int first, int last) { touchNeighbours(first - 1, last + 1); });
    // After a removal the row that followed the gap has the number `first`, so the rows on both
    // sides of the gap are first - 1 and first.
    connect(this, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex &, int first, int) { touchNeighbours(first - 1, first); });
    // A move changes neighbours at the place left and at the place taken, so the run flags of all
    // rows are announced instead of working out which ones.
    connect(this, &QAbstractItemModel::rowsMoved, this, [this] {
        if (count() > 0)
            rowsChanged(0, count() - 1, {ContinuesGroupRole, FirstOfGroupRole, LastOfGroupRole});
    });
}

// Two messages belong to one run when they have the same direction, sender and local day. The
// sender's id is preferred over the name; when both messages lack both, the two empty strings
// count as the same sender.
bool MessageListModel::sameRun(const model::Message &a, const model::Message &b)
{
    const QString senderA = a.senderId.value_or(a.sender.value_or(QString()));
    const QString senderB = b.senderId.value_or(b.sender.value_or(QString()));
    if (a.out != b.out || senderA != senderB)
        return false;
    // Days compared as dates where both messages have a time: this runs for every row the list shows.
    const auto dayA = model::LocalTime::day(a.timeUnix);
    const auto dayB = model::LocalTime::day(b.timeUnix);
    // If either message has no time, both fall back to their date text, so a day is never compared
    // with a string.
    return dayA && dayB ? *dayA == *dayB : a.localDate() == b.localDate();
}

// Either row may lie outside the list: an insert at rows 0 to 2 asks for -1 and 3, and -1 is
// skipped, as is 3 when nothing follows.
void MessageListModel::touchNeighbours(int first, int last)
{
    static const QList<int> roles{ContinuesGroupRole, FirstOfGroupRole, LastOfGroupRole};
    for (const int row : {first, last})
        if (row >= 0 && row < count())
            rowsChanged(row, row, roles);
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so a valid parent, which is a row, has none to count.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const model::Message &m = *m_rows[size_t(index.row())];
    switch (role) {
    case IdRole:
        return m.id.value_or(QString());
    case SeqRole:
        return m.seq;
    case OutRole:
        return m.out;
    case Qt::DisplayRole:
    case TextRole:
        return m.text.value_or(QString());
    case TimeRole:
        return m.time;
    case DateRole:
        return m.date;
    case TimeUnixRole:
        return m.timeUnix;
    case EditedRole:
        return m.edited;
    case SenderRole:
        return m.sender.value_or(QString());
    case SenderIdRole:
        return m.senderId.value_or(QString());
    case ReplyNameRole:
        return m.reply ? m.reply->name : QString();
    case ReplyTextRole:
        return m.reply ? m.reply->text : QString();
    case ReplyIdRole:
        return m.reply ? m.reply->msgId : QString();
    case ForwardNameRole:
        return m.forwarded ? m.forwarded->fromName : QString();
    case PendingRole:
        // No id yet, or an empty one, means the service has not confirmed the message; messageKey
        // draws the same line.
        return !m.id || m.id->isEmpty();
    case ReactionCountRole:
        return int(m.reacts.size());
    case CommentCountRole:
        return m.commentCount();
    case MediaCountRole:
        return int(m.media.size());
    case KindRole:
        return kindOf(m);
    case DayRole:
        return dayOf(index.row());
    case LiveSigRole:
        return messageLiveSig(m);
    case ContinuesGroupRole:
    case FirstOfGroupRole: {
        const int row = index.row();
        // Row 0 has no older neighbour and so starts a run. ContinuesGroupRole is the exact
        // opposite of FirstOfGroupRole, which lets both share this test.
        const bool first = row == 0 || !sameRun(*m_rows[size_t(row - 1)], m);
        return role == FirstOfGroupRole ? first : !first;
    }
    case LastOfGroupRole: {
        const int row = index.row();
        return row + 1 >= count() || !sameRun(m, *m_rows[size_t(row + 1)]);
    }
    case PeerReadRole:
        // With the peer's mark at 7, own messages 5 and 7 are read and 8 is not. A seq below 1
        // never counts as read, whatever the mark.
        return m.out && m.seq >= 1 && m.seq <= m_peerReadSeq;
    case TagsRole:
        return tagsOf(m);
    case SelectingRole:
        return m_selecting;
    case SelectedRole:
        return m_selecting && m_selected.contains(rowKey(index.row()));
    case SnappingRole:
        return !m_snapping.isEmpty() && m_snapping.contains(rowKey(index.row()));
    // The whole row in one value. It repeats what the single roles answer, so a change to one of
    // those rules has to be made here too, and rowsChanged adds this role to every partial change.
    case RowDataRole: {
        MessageRowData row;
        row.message = m_rows[size_t(index.row())];
        row.liveSig = messageLiveSig(m);
        row.firstOfGroup = data(index, FirstOfGroupRole).toBool();
        row.lastOfGroup = data(index, LastOfGroupRole).toBool();
        row.continuesGroup = !row.firstOfGroup;
        row.peerRead = m.out && m.seq >= 1 && m.seq <= m_peerReadSeq;
        row.tags = tagsOf(m);
        row.selecting = m_selecting;
        row.selected = m_selecting && !m_selected.isEmpty() && m_selected.contains(rowKey(index.row()));
        row.snapping = !m_snapping.isEmpty() && m_snapping.contains(rowKey(index.row()));
        return QVariant::fromValue(row);
    }
    case MessageIndexRole:
        return index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    // The base class's names are not merged in, so Qt::DisplayRole has no name here and the same
    // text is reached as "text".
    static const QHash<int, QByteArray> names{
        {IdRole, "messageId"},
        {SeqRole, "seq"},
        {OutRole, "out"},
        {TextRole, "text"},
        {TimeRole, "timeText"},
        {DateRole, "dateText"},
        {TimeUnixRole, "timeUnix"},
        {EditedRole, "edited"},
        {SenderRole, "sender"},
        {SenderIdRole, "senderId"},
        {ReplyNameRole, "replyName"},
        {ReplyTextRole, "replyText"},
        {ReplyIdRole, "replyId"},
        {ForwardNameRole, "forwardName"},
        {PendingRole, "pending"},
        {ReactionCountRole, "reactionCount"},
        {CommentCountRole, "commentCount"},
        {MediaCountRole, "mediaCount"},
        {KindRole, "kind"},
        {DayRole, "day"},
        {LiveSigRole, "liveSig"},
        {ContinuesGroupRole, "continuesGroup"},
        {FirstOfGroupRole, "firstOfGroup"},
        {LastOfGroupRole, "lastOfGroup"},
        {PeerReadRole, "peerRead"},
        {TagsRole, "tags"},
        {SelectingRole, "selecting"},
        {SelectedRole, "selected"},
        {SnappingRole, "snapping"},
        {RowDataRole, "rowData"},
        {MessageIndexRole, "messageIndex"},
    };
    return names;
}

QString MessageListModel::dayOf(int row) const
{
    // The day of the nearest older dated message, else of the nearest newer one, else today.
    for (int i = row; i >= 0; --i)
        if (QString day = usableDay(*m_rows[size_t(i)]); !day.isEmpty())
            return day;
    // Reached only when this row and every row above it are undated.
    for (int i = row + 1; i < int(m_rows.size()); ++i)
        if (QString day = usableDay(*m_rows[size_t(i)]); !day.isEmpty())
            return day;
    return model::LocalTime::date(QDateTime::currentSecsSinceEpoch(), {});
}

// Gives -1 for a record that is not shown. The pointer serves only as a hash key and is not read,
// so a record that is already gone can be asked for.
int MessageListModel::rowOf(const model::Message *message) const
{
    ensureIndex();
    return indexedRow(message);
}

// Stored positions are relative: the real row is the stored number plus m_shift. The index must be
// current, so callers run ensureIndex first.
int MessageListModel::indexedRow(const model::Message *message) const
{
    const auto it = m_rowByPtr.constFind(message);
    return it == m_rowByPtr.cend() ? -1 : *it + m_shift;
}

// Rewrites the positions from `from` to the end, for use after a change in the middle has moved
// the rows behind it.
void MessageListModel::reindex(int from)
{
    for (int i = std::max(from, 0); i < int(m_rows.size()); ++i)
        indexRow(m_rows[size_t(i)].get(), i);
}

// Puts records before row 0 without touching the index entries of the rows already there. It does
// not emit countChanged; that is left to the callers.
template <typename It> void MessageListModel::insertInFront(It first, It last)
{
    const int n = int(std::distance(first, last));
    if (n <= 0)
        return;
    beginInsertRows({}, 0, n - 1);
    m_rows.insert(m_rows.begin(), first, last);
    if (!m_indexDirty) {
        // With three rows stored as 0, 1, 2 and two new ones in front, the shift of 2 makes the
        // old rows read as 2, 3, 4. The shift has to grow before the new rows are indexed, since
        // their positions are stored relative to it.
        m_shift += n;
        for (int i = 0; i < n; ++i)
            indexRow(m_rows[size_t(i)].get(), i);
    }
    endInsertRows();
}

void MessageListModel::show(const QString &chatId, const MessageList &list)
{
    // Another chat shares no rows worth matching, so the model resets. The read mark and the tags
    // are taken before endResetModel, so views that read the rows anew get the new chat's values.
    if (chatId != m_chatId) {
        const int before = count();
        beginResetModel();
        m_chatId = chatId;
        m_rows.assign(list.begin(), list.end());
        // Nothing is indexed yet: the next lookup builds the index, and a chat that is only
        // displayed does not pay for it.
        m_indexDirty = true;
        m_peerReadSeq = m_sources.peerReadSeq && !chatId.isEmpty() ? m_sources.peerReadSeq(chatId) : 0;
        fillTagCache();
        endResetModel();
        if (count() != before)
            emit countChanged();
        return;
    }
    apply(list);
}

// Handles a list that differs from the rows at one end only, or not at all, and returns false with
// nothing changed for anything else. An empty model also ends here: no rows match any list, so the
// whole list goes in as a front insert.
bool MessageListModel::applyFast(const MessageList &list)
{
    const size_t n = m_rows.size();
    if (list.size() < n) {
        if (list.empty())
            return false;
        // The oldest rows given back (a long history's window moved on from them).
        const size_t gone = n - list.size();
        // With rows A B C D E and the list C D E, two rows are gone and the list equals the rows
        // from position 2 on.
        if (std::equal(list.begin(), list.end(), m_rows.begin() + qsizetype(gone))) {
            beginRemoveRows({}, 0, int(gone) - 1);
            if (!m_indexDirty) {
                // Entries leave the index while m_rows still holds the records. One left behind
                // would keep a dead address, which a later record could be given.
                for (size_t i = 0; i < gone; ++i)
                    m_rowByPtr.remove(m_rows[i].get());
                // C was stored as 2 and now reads as 0, so the remaining entries need no
                // rewriting.
                m_shift -= int(gone);
            }
            m_rows.erase(m_rows.begin(), m_rows.begin() + qsizetype(gone));
            endRemoveRows();
            touchNeighbours(0, 0); // the new first row starts its run
            return true;
        }
        // The newest rows given back (a long history's window moved off them).
        if (!std::equal(list.begin(), list.end(), m_rows.begin()))
            return false;
        beginRemoveRows({}, int(list.size()), int(n) - 1);
        // The rows that stay keep their numbers, so only the removed entries go and m_shift is
        // left alone.
        if (!m_indexDirty)
            for (size_t i = list.size(); i < n; ++i)
                m_rowByPtr.remove(m_rows[i].get());
        m_rows.erase(m_rows.begin() + qsizetype(list.size()), m_rows.end());
        endRemoveRows();
        touchNeighbours(count() - 1, count() - 1); // the new last row ends its run
        return true;
    }
    const size_t extra = list.size() - n;
    // Same length: either nothing changed and no signal is due, or the order or the records differ
    // and apply has to sort it out.
    if (extra == 0)
        return std::equal(m_rows.begin(), m_rows.end(), list.begin());
    // An older page in front.
    if (std::equal(m_rows.begin(), m_rows.end(), list.begin() + qsizetype(extra))) {
        insertInFront(list.begin(), list.begin() + qsizetype(extra));
        return true;
    }
    // New messages at the end.
    if (std::equal(m_rows.begin(), m_rows.end(), list.begin())) {
        beginInsertRows({}, int(n), int(list.size()) - 1);
        m_rows.insert(m_rows.end(), list.begin() + qsizetype(n), list.end());
        endInsertRows();
        if (!m_indexDirty)
            for (size_t i = n; i < m_rows.size(); ++i)
                indexRow(m_rows[i].get(), int(i));
        return true;
    }
    return false;
}

// Rebuilds the index from scratch with plain row numbers, hence the shift back to 0. Does nothing
// while the index is current.
void MessageListModel::ensureIndex() const
{
    if (!m_indexDirty)
        return;
    m_rowByPtr.clear();
    m_rowByPtr.reserve(qsizetype(m_rows.size()));
    m_shift = 0;
    for (int i = 0; i < int(m_rows.size()); ++i)
        m_rowByPtr.insert(m_rows[size_t(i)].get(), i);
    m_indexDirty = false;
}

// Brings the rows to the wanted list in two passes: first drop what is not wanted, then walk the
// list from the top, moving and inserting. Before step i of the walk, rows 0 to i - 1 already
// match the list.
void MessageListModel::apply(const MessageList &list)
{
    const int before = count();
    if (applyFast(list)) {
        if (count() != before)
            emit countChanged();
        return;
    }
    ensureIndex();
    QHash<const model::Message *, int> wanted;
    wanted.reserve(qsizetype(list.size()));
    for (int i = 0; i < int(list.size()); ++i)
        wanted.insert(list[size_t(i)].get(), i);

    // Removals in runs, from the end.
    int row = int(m_rows.size()) - 1;
    int lowestRemoved = int(m_rows.size());
    while (row >= 0) {
        if (wanted.contains(m_rows[size_t(row)].get())) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !wanted.contains(m_rows[size_t(first - 1)].get()))
            --first;
        beginRemoveRows({}, first, row);
        for (int i = first; i <= row; ++i)
            m_rowByPtr.remove(m_rows[size_t(i)].get());
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + row + 1);
        endRemoveRows();
        lowestRemoved = first;
        row = first - 1;
    }
    // Positions were not corrected during the removals. With B and D taken from A B C D E,
    // lowestRemoved is 1, and C and E are given 1 and 2. If only the tail went, nothing is left to
    // correct.
    if (lowestRemoved < int(m_rows.size()))
        reindex(lowestRemoved);

    // Walk the wanted order: rows in place stay, a later row moves up, new records are inserted in runs.
    for (int i = 0; i < int(list.size());) {
        const model::Message *want = list[size_t(i)].get();
        const int at = indexedRow(want);
        if (at == i) {
            ++i;
            continue;
        }
        // Rows only ever move up. From A B C to C A B, C at 2 moves to 0, A and B slide down by
        // one, and only rows 0 to 2 need new positions; the next two steps then find A and B in
        // place.
        if (at > i) {
            beginMoveRows({}, at, at, {}, i);
            MessagePtr moved = std::move(m_rows[size_t(at)]);
            m_rows.erase(m_rows.begin() + at);
            m_rows.insert(m_rows.begin() + i, std::move(moved));
            endMoveRows();
            for (int k = i; k <= at; ++k)
                indexRow(m_rows[size_t(k)].get(), k);
            ++i;
            continue;
        }
        // The run of new records stops before the first one that already has a row, as that one
        // must be moved or kept, not inserted again.
        int last = i;
        while (last + 1 < int(list.size()) && !m_rowByPtr.contains(list[size_t(last + 1)].get()))
            ++last;
        beginInsertRows({}, i, last);
        m_rows.insert(m_rows.begin() + i, list.begin() + i, list.begin() + last + 1);
        endInsertRows();
        // Every row from i on was either added or pushed down, and the next step relies on
        // indexedRow being right.
        reindex(i);
        i = last + 1;
    }
    if (count() != before)
        emit countChanged();
}

void MessageListModel::prepend(std::span<const MessagePtr> older)
{
    if (older.empty())
        return;
    insertInFront(older.begin(), older.end());
    emit countChanged();
}

void MessageListModel::append(MessagePtr message)
{
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    // The raw pointer is taken here because the next statement moves the message away. A dirty
    // index is left alone: its rebuild will include this row.
    if (!m_indexDirty)
        indexRow(message.get(), row);
    m_rows.push_back(std::move(message));
    endInsertRows();
    emit countChanged();
}

// Reports a record that was changed in place; one that is not shown is ignored. An empty role list
// announces every role.
void MessageListModel::refresh(const model::Message *message, const QList<int> &roles)
{
    const int row = rowOf(message);
    if (row >= 0)
        rowsChanged(row, row, roles);
}

void MessageListModel::clear()
{
    beginResetModel();
    m_chatId.clear();
    m_rows.clear();
    m_rowByPtr.clear();
    m_shift = 0;
    // An empty index is correct for an empty list, so it needs no rebuild.
    m_indexDirty = false;
    m_peerReadSeq = 0;
    m_tagCache.clear();
    endResetModel();
    emit countChanged();
}

void MessageListModel::rowsChanged(int first, int last, QList<int> roles)
{
    // In Qt an empty role list means that everything changed. Adding RowDataRole to it would
    // narrow that to a single role, so it is added only to a list that names some.
    if (!roles.isEmpty())
        roles << RowDataRole;
    emit dataChanged(index(first), index(last), roles);
}

// The key is worked out on each call, so a row whose message receives its id answers to that id
// from then on.
QString MessageListModel::rowKey(int row) const
{
    return messageKey(*m_rows[size_t(row)]);
}

QStringList MessageListModel::tagsOf(const model::Message &m) const
{
    return m_sources.tags && m.id && !m.id->isEmpty() ? m_sources.tags(*m.id) : QStringList();
}

// Keeps only messages with tags; a missing key stands for none. Reading *m->id needs no check of
// its own, since tagsOf gives tags only for a message with an id.
void MessageListModel::fillTagCache()
{
    m_tagCache.clear();
    for (const MessagePtr &m : m_rows)
        if (QStringList tags = tagsOf(*m); !tags.isEmpty())
            m_tagCache.insert(*m->id, std::move(tags));
}

void MessageListModel::setPeerReadSeq(qint64 seq)
{
    if (seq == m_peerReadSeq)
        return;
    // Only own messages in (low, high] change their answer. Going from 5 to 8 marks 6, 7 and 8 as
    // read, and going back from 8 to 5 reports the same three.
    const qint64 low = std::min(seq, m_peerReadSeq);
    const qint64 high = std::max(seq, m_peerReadSeq);
    // Set before the signals go out, since a view may read PeerReadRole during them.
    m_peerReadSeq = seq;
    for (int row = 0; row < count(); ++row) {
        const model::Message &m = *m_rows[size_t(row)];
        if (m.out && m.seq >= 1 && m.seq > low && m.seq <= high)
            rowsChanged(row, row, {PeerReadRole});
    }
}

void MessageListModel::refreshTags()
{
    for (int row = 0; row < count(); ++row) {
        const model::Message &m = *m_rows[size_t(row)];
        QStringList tags = tagsOf(m);
        // Tags are compared with those last announced. A row that came in after the cache was
        // filled compares with an empty list, so it is reported here if it has tags.
        if (!m.id || tags == m_tagCache.value(*m.id))
            continue;
        if (tags.isEmpty())
            m_tagCache.remove(*m.id);
        else
            m_tagCache.insert(*m.id, std::move(tags));
        rowsChanged(row, row, {TagsRole});
    }
}

void MessageListModel::setSelection(
    bool selecting, const QSet<QString> &keys, const QString &toggled, const RecordOf &recordOf)
{
    // Outside selection mode no key counts as selected, whatever the caller passes.
    const QSet<QString> shown = selecting ? keys : QSet<QString>();
    if (selecting != m_selecting) {
        m_selecting = selecting;
        m_selected = shown;
        if (count() > 0)
            rowsChanged(0, count() - 1, {SelectingRole, SelectedRole});
        return;
    }
    // One tap flips one key: the model follows it in place, so selecting hundreds stays linear.
    if (selecting && !toggled.isEmpty()) {
        const bool on = keys.contains(toggled);
        if (on == m_selected.contains(toggled))
            return;
        if (on)
            m_selected.insert(toggled);
        else
            m_selected.remove(toggled);
        // Without recordOf, or when the record is not shown, the key is still kept and only the
        // signal is left out.
        const int row = recordOf ? rowOf(recordOf(toggled)) : -1;
        if (row >= 0 && row < count())
            rowsChanged(row, row, {SelectedRole});
        return;
    }
    if (shown == m_selected)
        return;
    const QSet<QString> before = std::exchange(m_selected, shown);
    // Only the rows whose key came or went hear it, found through their records, not by a walk of the list.
    for (const QSet<QString> *set : std::initializer_list<const QSet<QString> *>{&before, &m_selected})
        for (const QString &key : *set) {
            // Going from {a, b} to {b, c}, the first set reports a, the second reports c, and b is
            // skipped in both.
            if (before.contains(key) == m_selected.contains(key))
                continue;
            const int row = recordOf ? rowOf(recordOf(key)) : -1;
            if (row >= 0 && row < count())
                rowsChanged(row, row, {SelectedRole});
        }
}

void MessageListModel::setSnapping(const QSet<QString> &keys)
{
    if (keys == m_snapping)
        return;
    // The new set is in place before the walk, so a view that reads SnappingRole during a signal
    // gets the new answer. Keys that match no row are kept without a signal.
    const QSet<QString> before = std::exchange(m_snapping, keys);
    for (int row = 0; row < count(); ++row) {
        const QString key = rowKey(row);
        if (before.contains(key) != m_snapping.contains(key))
            rowsChanged(row, row, {SnappingRole});
    }
}

} // namespace state
