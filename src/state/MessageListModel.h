#pragma once

#include "state/HistoryMerge.h"

#include <QAbstractListModel>
#include <QHash>
#include <QtQml/qqmlregistration.h>

namespace state {

// Changes exactly when a part of the message that its bubble shows live changes: text, edit mark,
// translation, upload, poll, reactions and transcript.
QString messageLiveSig(const model::Message &m);
// Reactions as emoji:count:own, joined by ",".
QString reactionSig(const QList<model::Reaction> &reacts);

// The open chat's messages as rows, oldest first. Rows are the shared message records; a new list is applied
// by identity as removals, inserts and moves, so a merged page costs rows for the page, not the history.
class MessageListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SeqRole,
        OutRole,
        TextRole,
        TimeRole,
        DateRole,
        TimeUnixRole,
        EditedRole,
        SenderRole,
        SenderIdRole,
        ReplyNameRole,
        ReplyTextRole,
        ReplyIdRole,
        ForwardNameRole,
        PendingRole,
        ReactionCountRole,
        CommentCountRole,
        MediaCountRole,
        KindRole,
        // The message's day key; one without a usable date takes the day of its neighbours.
        DayRole,
        // Row-facing roles of the message views.
        LiveSigRole,
        ContinuesGroupRole,
        FirstOfGroupRole,
        LastOfGroupRole,
    };

    explicit MessageListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const MessageList &messages() const { return m_rows; }
    int rowOf(const model::Message *message) const;
    QString dayOf(int row) const;

    // Shows `chatId`'s list: a reset when the chat changes, row operations otherwise.
    void show(const QString &chatId, const MessageList &list);
    // Targeted changes of the shown list: an older page in front, a new message at the end.
    void prepend(const MessageList &older);
    void append(MessagePtr message);
    // Tells the view that a shown record changed in place.
    void refresh(const model::Message *message, const QList<int> &roles = {});
    void clear();
    const QString &chatId() const { return m_chatId; }

signals:
    void countChanged();

private:
    // Whether two neighbouring messages belong to one run: same direction, sender and day.
    static bool sameRun(const model::Message &a, const model::Message &b);
    void touchNeighbours(int first, int last);
    void apply(const MessageList &list);
    bool applyFast(const MessageList &list);
    void ensureIndex() const;
    void reindex(int from);

    QString m_chatId;
    MessageList m_rows;
    // Rebuilt on demand after a prepend, so taking in an older page costs rows for the page only.
    mutable QHash<const model::Message *, int> m_rowByPtr;
    mutable bool m_indexDirty = false;
};

} // namespace state
