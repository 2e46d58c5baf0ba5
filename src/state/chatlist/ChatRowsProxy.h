#pragma once

#include "state/stores/ChatRows.h"

#include <QHash>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace state {

// The rows of another chat list that pass a filter, in its order or in an order of their own. It follows
// its source row by row: a changed row is re-checked and moved to its new place (one move, then one
// dataChanged with the source's roles), a new one is inserted where it belongs, and only a change of the
// rule itself walks every row, still as removals, moves and inserts.
class ChatRowsProxy : public ChatRows
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the chat list order")
public:
    using Accept = std::function<bool(const model::Chat &)>;
    // Strictly before; rows neither puts first keep the source's order.
    using Before = std::function<bool(const model::Chat &, const model::Chat &)>;

    // `keyRoles`: the source roles the rule reads; a change of other roles only passes through.
    explicit ChatRowsProxy(QList<int> keyRoles, QObject *parent = nullptr);

    void setSource(ChatRows *source);
    ChatRows *source() const { return m_source; }
    // Both take effect at once, as row operations.
    void setAccept(Accept accept);
    void setOrder(Before before);
    // The rule changed for every row, or for one chat.
    void invalidate();
    void recheck(const QString &id);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const model::Chat &chatAt(int row) const override;
    int rowOf(const QString &id) const override;

private:
    bool accepts(const model::Chat &chat) const { return !m_accept || m_accept(chat); }
    // Both by the source's rows.
    bool before(int a, int b) const;
    // Where source row `source` belongs among the rows, leaving row `skip` out.
    int placeFor(int source, int skip) const;
    void insertRow(int source);
    void removeRow(int row);
    void place(int row);
    void reindex(int from, int to);
    void rebuild(bool reset);
    void sourceAboutToReset();
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void sourceAboutToRemove(const QModelIndex &parent, int first, int last);
    void sourceRemoved(const QModelIndex &parent, int first, int last);
    void sourceInserted(const QModelIndex &parent, int first, int last);
    void sourceMoved(const QModelIndex &parent, int first, int last, const QModelIndex &dest, int row);

    QList<int> m_keyRoles;
    QPointer<ChatRows> m_source;
    Accept m_accept;
    Before m_before;
    // The rows as source rows, and each source row's row here (-1: not listed). Plain numbers, so a row that
    // moves across the whole list costs a pass over numbers, not a look-up per row that moved with it.
    std::vector<int> m_rows;
    std::vector<int> m_rowOfSource;
    QList<QMetaObject::Connection> m_links;
    // Between the source's reset starting and ending: the rows are empty and the reset is open.
    bool m_resetOpen = false;
    int m_countBeforeReset = 0;
};

} // namespace state
