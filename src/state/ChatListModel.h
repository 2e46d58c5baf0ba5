#pragma once

#include "models/Chat.h"

#include <QAbstractListModel>
#include <QHash>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace state {

// The chat list as rows. A new list is applied as removals, moves, inserts and changed roles, never a reset,
// so the view keeps its scroll position and delegates.
class ChatListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        AvatarGradientRole,
        InitialsRole,
        AvatarUrlRole,
        OnlineRole,
        PreviewRole,
        TimeRole,
        TimeUnixRole,
        UnreadRole,
        MentionCountRole,
        PinRole,
        MuteRole,
        ArchivedRole,
        PeerIdRole,
        GroupRole,
        BotRole,
        KindRole,
        SavedRole,
        DraftRole,
        VerifiedRole,
        StatusRole,
        EmojiStatusRole,
    };

    explicit ChatListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const std::vector<model::Chat> &chats() const { return m_rows; }
    int rowOf(const QString &id) const { return m_rowById.value(id, -1); }

    // Makes the rows equal to `chats` (unique ids) with the fewest row operations.
    void setChats(const std::vector<model::Chat> &chats);
    // Replaces one chat in place (by id); nothing when it is not listed.
    void updateChat(const model::Chat &chat);
    // Changes one chat in place through `change`; the view hears the roles that changed. False when not listed.
    bool modifyChat(const QString &id, const std::function<void(model::Chat &)> &change);
    const model::Chat *find(const QString &id) const;
    // Moves a listed chat to row 0; false when absent or already first.
    bool moveToFront(const QString &id);
    bool removeChat(const QString &id);
    void insertFront(const model::Chat &chat);
    void clear();

signals:
    void countChanged();

private:
    static QList<int> changedRoles(const model::Chat &a, const model::Chat &b);
    void reindex(int from, int to);

    std::vector<model::Chat> m_rows;
    QHash<QString, int> m_rowById;
};

} // namespace state
