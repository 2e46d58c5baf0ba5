/*
 * Declares the row value and the list model behind the folder editor's chat lists. A row is a
 * snapshot of a chat plus its tick, so a later change of the chat shows once the owner passes a
 * fresh list to show().
 */
#pragma once

#include "features/mobile/MobileFolderRowSync.h"
#include "models/Chat.h"

#include <QtQmlIntegration>

namespace mobile {

struct FolderChatRow
{
    QString chatId;
    QString name;
    QString gradient;
    QString initials;
    QString photo;
    bool saved = false;
    bool ticked = false;

    // Starts above Qt::UserRole to stay clear of Qt's own roles; a new role also needs its case in
    // data(), its name in roleNames() and its comparison in changedRoles().
    enum Role { ChatIdRole = Qt::UserRole + 1, NameRole, GradientRole, InitialsRole, PhotoRole, SavedRole, TickedRole };
    static FolderChatRow of(const model::Chat &chat, bool ticked);
    QString key() const { return chatId; }
    QVariant data(int role) const;
    static QList<int> changedRoles(const FolderChatRow &a, const FolderChatRow &b);
};

// Chat rows of the folder editor: the included or excluded chats, or the picker's candidates with their ticks.
class MobileFolderChatRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the folder editor")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit MobileFolderChatRows(QObject *parent = nullptr);
    int count() const { return rowCount(); }
    QHash<int, QByteArray> roleNames() const override;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    const std::vector<FolderChatRow> &rows() const { return m_rows; }
    void show(const std::vector<FolderChatRow> &rows);

signals:
    void countChanged();

private:
    // syncRows() calls the begin/end row functions, which are protected in QAbstractItemModel.
    template <typename M, typename R> friend void syncRows(M &, std::vector<R> &, const std::vector<R> &);
    std::vector<FolderChatRow> m_rows;
};

} // namespace mobile
