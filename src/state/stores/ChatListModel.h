#pragma once

#include "models/Chat.h"
#include "state/stores/ChatRows.h"
#include "util/TextHash.h"

#include <QHash>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace state {

class ChatRowContext;

// The chat list as rows. A new list is applied as removals, moves, inserts and changed roles, never a reset,
// so the view keeps its scroll position and delegates. Besides the record a row carries where it is listed
// (the list, the archive, deleted), its place among the pinned chats, and what the row context tells
// (typing, marks, a running call, the preview and draft lines); each change is one dataChanged with its roles
// for its row.
class ChatListModel : public ChatRows
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application state")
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
        TypingRole,
        MarksRole,
        CallRole,
        PlacementRole,
        PinRankRole,
        PeerReadSeqRole,
        PreviewLineRole,
        DraftLineRole,
    };
    enum class Placement { List, Archive, Deleted };
    static constexpr int kUnrankedPin = 0x100000;

    explicit ChatListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The records in row order, read in place; converts to a copied list where one is needed.
    class Rows
    {
    public:
        class Iterator
        {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = model::Chat;
            using difference_type = std::ptrdiff_t;
            using pointer = const model::Chat *;
            using reference = const model::Chat &;
            Iterator(const ChatListModel *model, int row)
                : m_model(model)
                , m_row(row)
            { }
            reference operator*() const { return m_model->chatAt(m_row); }
            pointer operator->() const { return &m_model->chatAt(m_row); }
            Iterator &operator++()
            {
                ++m_row;
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator was = *this;
                ++m_row;
                return was;
            }
            bool operator==(const Iterator &other) const { return m_row == other.m_row; }

        private:
            const ChatListModel *m_model;
            int m_row;
        };
        explicit Rows(const ChatListModel *model)
            : m_model(model)
        { }
        size_t size() const { return m_model->m_order.size(); }
        bool empty() const { return m_model->m_order.empty(); }
        const model::Chat &operator[](size_t row) const { return m_model->chatAt(int(row)); }
        const model::Chat &front() const { return m_model->chatAt(0); }
        const model::Chat &back() const { return m_model->chatAt(int(size()) - 1); }
        Iterator begin() const { return {m_model, 0}; }
        Iterator end() const { return {m_model, int(size())}; }
        operator std::vector<model::Chat>() const { return {begin(), end()}; }

    private:
        const ChatListModel *m_model;
    };

    Rows chats() const { return Rows(this); }
    const model::Chat &chatAt(int row) const override { return m_slots[size_t(m_order[size_t(row)])]; }
    int rowOf(const QString &id) const override
    {
        const auto it = m_slotById.find(id);
        return it == m_slotById.end() ? -1 : m_rowOfSlot[size_t(it->second)];
    }
    using ChatRows::find;

    // Makes the rows equal to `chats` (unique ids) with the fewest row operations.
    void setChats(const std::vector<model::Chat> &chats);
    // Replaces one chat in place (by id); nothing when it is not listed.
    void updateChat(const model::Chat &chat);
    // Changes one chat in place through `change`; the view hears the roles that changed. False when not listed.
    bool modifyChat(const QString &id, const std::function<void(model::Chat &)> &change);
    // Moves a listed chat to row 0; false when absent or already first.
    bool moveToFront(const QString &id);
    bool removeChat(const QString &id);
    void insertFront(const model::Chat &chat);
    void clear();

    // The typing line, marks and call of the rows come from `context` (not owned; none: empty).
    void setRowContext(const ChatRowContext *context) { m_context = context; }
    // Tells the view that `roles` of the context changed for one chat.
    void contextChanged(const QString &chatId, const QList<int> &roles);
    // The draft line of one chat may have changed: its row hears it when the line differs from what it showed.
    void draftChanged(const QString &chatId);
    // The marks of the chat's last own message may have changed (a send acknowledged, waiting or refused).
    void refreshMarks(const QString &chatId);
    // The loaded messages changed: rows whose preview line stands in for a locked or empty preview are checked
    // again, each that changed is told.
    void messagesChanged();
    // The interface language changed: every row's preview line is read again in it.
    void languageChanged();
    // Where chats are listed: chats of neither set are in the list; deleted wins over archived.
    void setPlacement(const QSet<QString> &archived, const QSet<QString> &deleted);
    Placement placement(const QString &id) const;
    // The user's order of pinned chats; a chat outside it ranks after all of them.
    void setPinOrder(const QStringList &order);
    int pinRank(const QString &id) const { return m_pinRank.value(id, kUnrankedPin); }

private:
    static QList<int> changedRoles(const model::Chat &a, const model::Chat &b);
    void reindex(int from, int to);
    void emitRow(const QString &id, const QList<int> &roles);
    // The marks follow the last message and the peer's read position: announced when they differ from
    // what the row last showed. A new preview also drops the preview line the row showed.
    void addMarks(const QString &id, QList<int> &roles) const;
    // The row was shown with delivery marks it no longer has.
    bool marksMoved(const QString &id) const;

    model::Chat &recordAt(int row) { return m_slots[size_t(m_order[size_t(row)])]; }
    // A slot for a new record, and the slot of one that left.
    int takeSlot(const model::Chat &chat);
    void releaseSlot(int slot);

    // The records stay in their slots while the rows move: a chat that moves across the whole list moves
    // numbers, not records, and no look-up of the rows it passes.
    std::vector<model::Chat> m_slots;
    std::vector<int> m_freeSlots;
    std::vector<int> m_order; // row → slot
    std::vector<int> m_rowOfSlot; // slot → row, -1 when free
    std::unordered_map<QString, int, util::TextHash, util::TextEqual> m_slotById;
    const ChatRowContext *m_context = nullptr;
    QSet<QString> m_archived;
    QSet<QString> m_deleted;
    QHash<util::TextKey, int> m_pinRank;
    mutable QHash<util::TextKey, int> m_shownMarks;
    mutable QHash<util::TextKey, QString> m_shownDrafts;
    // Only the shown lines that follow the loaded messages.
    mutable QHash<util::TextKey, QString> m_shownLines;
};

} // namespace state
