#pragma once

#include "state/stores/HistoryMerge.h"
#include "state/stores/MessageRowData.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <span>

namespace state {

// Changes exactly when a part of the message that its bubble shows live changes: text, edit mark,
// translation, upload, poll, reactions and transcript.
QString messageLiveSig(const model::Message &m);
// Reactions as emoji:count:own, joined by ",".
QString reactionSig(const QList<model::Reaction> &reacts);

// The open chat's messages as rows, oldest first. Rows are the shared message records; a new list is applied
// by identity as removals, inserts and moves, so a merged page costs rows for the page, not the history.
// Besides the record a row carries what it shows from outside it (the peer's read mark, saved tags, the
// selection, the removal), each change emitted for the rows it touches with its role only.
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
        // An own message the peer has read.
        PeerReadRole,
        TagsRole,
        SelectingRole,
        SelectedRole,
        // The message is being deleted: its row plays the removal.
        SnappingRole,
        // All of the above as one MessageRowData: announced with every change of any of them.
        RowDataRole,
        // The message's index in the open chat's list: the row itself here; a view of some of the rows (a
        // comment thread) names the chat's index, which the row's actions and keys use.
        MessageIndexRole,
    };

    // Where the rows' outside parts come from.
    struct Sources
    {
        std::function<qint64(const QString &chatId)> peerReadSeq;
        std::function<QStringList(const QString &messageId)> tags;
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
    void prepend(std::span<const MessagePtr> older);
    void append(MessagePtr message);
    // Tells the view that a shown record changed in place.
    void refresh(const model::Message *message, const QList<int> &roles = {});
    void clear();
    const QString &chatId() const { return m_chatId; }

    void setSources(Sources sources) { m_sources = std::move(sources); }
    // The peer read up to `seq`: the own messages between the old and the new mark change.
    void setPeerReadSeq(qint64 seq);
    qint64 peerReadSeq() const { return m_peerReadSeq; }
    // The tags may have changed: rows whose tags differ from what they showed hear it.
    void refreshTags();
    // The record a selection key names in the open chat (none when not loaded).
    using RecordOf = std::function<const model::Message *(const QString &key)>;
    // `toggled`, when given, is the only key whose state changed: the set is then not compared whole.
    void setSelection(bool selecting, const QSet<QString> &keys, const QString &toggled, const RecordOf &recordOf);
    // Keys (`messageKey`) of the messages being deleted.
    void setSnapping(const QSet<QString> &keys);
    QString rowKey(int row) const;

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
    // The row index keeps rows relative to a shift: rows put in front move every older row by the shift alone.
    int indexedRow(const model::Message *message) const;
    void indexRow(const model::Message *message, int row) const { m_rowByPtr.insert(message, row - m_shift); }
    template <typename It> void insertInFront(It first, It last);
    void rowsChanged(int first, int last, QList<int> roles);
    QStringList tagsOf(const model::Message &m) const;
    void fillTagCache();

    QString m_chatId;
    MessageList m_rows;
    // Rebuilt on demand after changes in the middle; an older page in front only moves the shift.
    mutable QHash<const model::Message *, int> m_rowByPtr;
    mutable int m_shift = 0;
    mutable bool m_indexDirty = false;
    Sources m_sources;
    qint64 m_peerReadSeq = 0;
    QHash<QString, QStringList> m_tagCache; // rows with tags, by message id, as last announced
    bool m_selecting = false;
    QSet<QString> m_selected;
    QSet<QString> m_snapping;
};

} // namespace state
