/*
 * Serves the rows of a message list from one of two sources: the open chat's own model, or
 * m_thread, a filtered copy of it used while m_root names a thread. follow() switches the source
 * when the thread root changes, rebuild() refills the copy together with its maps, and
 * sourceDataChanged() carries changes of single rows into it. The maps must always match the
 * copy's rows, because messageIndex() and rowOfMessage() translate between a thread's row and the
 * chat's index through them.
 */
#include "features/conversation/MessageRows.h"

#include "state/messages/SavedTagsState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageKey.h"

namespace conversation {

MessageRows::MessageRows(QObject *parent)
    : QIdentityProxyModel(parent)
{
    // Rows put in or taken out in front move the indexes of the rows after them. Told on the next turn of the
    // loop: views connected after this model hear the insert itself only after this handler, and would take a
    // change told now for the rows as they stood before it. Inside a thread the rebuild tells it.
    const auto moved = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked when the call is delivered, not when it was queued: by then a thread may
                // have opened or the list may be empty, and an empty list has no last row to name.
                if (!thread() && rowCount() > 0)
                    emit dataChanged(
                        index(0, 0), index(rowCount() - 1, 0), {state::MessageListModel::MessageIndexRole});
            },
            Qt::QueuedConnection);
    };
    connect(this, &QAbstractItemModel::rowsInserted, this, moved);
    connect(this, &QAbstractItemModel::rowsRemoved, this, moved);
    connect(this, &QAbstractItemModel::rowsMoved, this, moved);
}

void MessageRows::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_links.clear();
    m_app = app;
    if (m_app) {
        m_links << connect(m_app->tags(), &state::SavedTagsState::tagsChanged, this, &MessageRows::follow);
        // Every change of the open chat's rows reaches the thread's rows: a thread never shows a stale row.
        state::MessageListModel *all = m_app->history()->model();
        m_links << connect(all, &QAbstractItemModel::modelReset, this, &MessageRows::rebuild);
        m_links << connect(all, &QAbstractItemModel::rowsInserted, this, &MessageRows::rebuild);
        m_links << connect(all, &QAbstractItemModel::rowsRemoved, this, &MessageRows::rebuild);
        m_links << connect(all, &QAbstractItemModel::rowsMoved, this, &MessageRows::rebuild);
        m_links << connect(all, &QAbstractItemModel::layoutChanged, this, &MessageRows::rebuild);
        m_links << connect(all, &QAbstractItemModel::dataChanged, this, &MessageRows::sourceDataChanged);
    }
    emit appChanged();
    // With the root emptied, follow() takes an open thread as new and builds its rows from this
    // state, even if the root id is the same as before.
    m_root.clear();
    follow();
    // With no thread open both roots are empty and follow() returns early, so the first source is
    // set here.
    if (!sourceModel() && m_app)
        setSourceModel(m_app->history()->model());
    emit rowsChanged();
}

state::MessageListModel *MessageRows::rows() const
{
    if (!m_app)
        return nullptr;
    return thread() ? const_cast<state::MessageListModel *>(&m_thread) : m_app->history()->model();
}

void MessageRows::follow()
{
    if (!m_app)
        return;
    const QString root = m_app->tags()->threadRootId();
    if (root == m_root)
        return;
    // Set before rebuild(), which returns at once while thread() is false.
    m_root = root;
    if (thread()) {
        m_thread.clear();
        rebuild();
        // The copy is filled before it becomes the source, so views coming from the chat's list
        // meet a complete thread.
        setSourceModel(&m_thread);
    } else {
        // The source changes first; emptying the copy while it is still the source would show
        // views a thread losing its rows.
        setSourceModel(m_app->history()->model());
        m_thread.clear();
        m_indexMap.clear();
        m_threadRow.clear();
    }
    emit rowsChanged();
}

// Walks the chat's messages in order and keeps those in the thread's view, noting the chat index
// of each. If the messages at 2, 4 and 5 belong to the thread, m_indexMap becomes {2, 4, 5} and
// m_threadRow gives row 1 for the message at 4. Selection and removal marks are read from the
// chat's model by role and copied over.
void MessageRows::rebuild()
{
    if (!m_app)
        return;
    state::MessageListModel *all = m_app->history()->model();
    if (!thread())
        return;
    const state::MessageList &messages = all->messages();
    state::MessageList shown;
    QList<int> map;
    QHash<const model::Message *, int> rowOf;
    QSet<QString> selected, snapping;
    bool selecting = false;
    for (int i = 0; i < int(messages.size()); ++i) {
        const state::MessagePtr &m = messages[size_t(i)];
        if (!m || !m_app->tags()->inThreadView(*m))
            continue;
        // The size before the message is appended is the row it is about to take.
        rowOf.insert(m.get(), int(shown.size()));
        shown.push_back(m);
        map << i;
        const QModelIndex at = all->index(i);
        selecting = selecting || at.data(state::MessageListModel::SelectingRole).toBool();
        const QString key = state::messageKey(*m);
        if (at.data(state::MessageListModel::SelectedRole).toBool())
            selected.insert(key);
        if (at.data(state::MessageListModel::SnappingRole).toBool())
            snapping.insert(key);
    }
    // Compared here because the new map is moved into m_indexMap below.
    const bool mapChanged = map != m_indexMap;
    m_thread.show(all->chatId(), shown);
    m_indexMap = std::move(map);
    m_threadRow = std::move(rowOf);
    // The lookup runs against the new rows, so m_thread and m_threadRow are updated before it. A
    // record found by localKeyRecord() counts only if the thread shows it; other keys are compared
    // with the message ids.
    m_thread.setSelection(selecting, selected, {}, [this](const QString &key) -> const model::Message * {
        if (const model::Message *local = state::localKeyRecord(key))
            return m_threadRow.contains(local) ? local : nullptr;
        for (const state::MessagePtr &m : m_thread.messages())
            if (m && m->id == key)
                return m.get();
        return nullptr;
    });
    m_thread.setSnapping(snapping);
    // Chat indexes can shift while the thread's rows stay the same: a message outside the thread
    // put in front turns {2, 4} into {3, 5}. The new indexes are therefore announced here, but
    // only when the copy is already the source.
    if (mapChanged && rowCount() > 0 && sourceModel() == &m_thread)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {state::MessageListModel::MessageIndexRole});
}

void MessageRows::sourceDataChanged(const QModelIndex &from, const QModelIndex &to, const QList<int> &roles)
{
    if (!m_app || !thread())
        return;
    using Role = state::MessageListModel::Role;
    // By Qt's convention an empty role list means that any role may have changed, so it counts as
    // a change of marks too.
    const bool marks = roles.isEmpty() || roles.contains(Role::SelectingRole) || roles.contains(Role::SelectedRole)
        || roles.contains(Role::SnappingRole);
    if (marks) {
        rebuild();
        // When row data is not among the named roles, the rebuild has done the work; otherwise the
        // changed rows are refreshed as well.
        if (!roles.isEmpty() && !roles.contains(Role::RowDataRole))
            return;
    }
    const state::MessageList &messages = m_app->history()->model()->messages();
    for (int i = from.row(); i <= to.row() && i < int(messages.size()); ++i) {
        const model::Message *m = messages[size_t(i)].get();
        // The range is in chat indexes, so it can include messages the thread does not show. Null
        // entries are passed over too, since rebuild() never puts them in the map.
        if (m_threadRow.contains(m))
            m_thread.refresh(m, roles);
    }
}

QVariant MessageRows::data(const QModelIndex &index, int role) const
{
    if (role == state::MessageListModel::MessageIndexRole)
        return messageIndex(index.row());
    return QIdentityProxyModel::data(index, role);
}

QHash<int, QByteArray> MessageRows::roleNames() const
{
    return m_thread.roleNames(); // the same table for every message list
}

int MessageRows::messageIndex(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    if (!thread())
        return row;
    // During a rebuild the copy can already have more rows than the old map, hence the check
    // against the map's size.
    return row < m_indexMap.size() ? m_indexMap[row] : -1;
}

int MessageRows::rowOfMessage(int messageIndex) const
{
    if (!thread())
        return messageIndex >= 0 && messageIndex < rowCount() ? messageIndex : -1;
    // A linear search that gives -1 for a message outside the thread: with {2, 4, 5}, index 4
    // gives row 1 and index 3 gives -1.
    return int(m_indexMap.indexOf(messageIndex));
}

} // namespace conversation
