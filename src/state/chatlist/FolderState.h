#pragma once

#include "models/Chat.h"
#include "models/Folder.h"
#include "state/chatlist/VisibleChats.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace state {

class HistoryState;
class ChatListState;
class StateContext;

// The chat folders with their editing operations, the selected folder, the archive view, the user's order
// of pinned chats and the preview line of a chat row.
class FolderState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString selectedFolderId READ selectedFolderId WRITE setFolder NOTIFY foldersChanged)
    Q_PROPERTY(bool showArchived READ showArchived NOTIFY foldersChanged)
    Q_PROPERTY(bool hasCustomFolders READ hasCustomFolders NOTIFY foldersChanged)
public:
    FolderState(StateContext &ctx, HistoryState &history, ChatListState &chatList, QObject *parent = nullptr);

    const std::vector<model::Folder> &folders() const { return m_folders; }
    const model::Folder *folderById(const QString &id) const;
    const QString &selectedFolderId() const { return m_selected; }
    bool showArchived() const { return m_showArchived; }
    bool hasCustomFolders() const { return m_folders.size() > 1; }

    model::Folder createFolder(const QString &name, const QString &color = QStringLiteral("#7C5CFF"),
        const QString &emoji = QStringLiteral("📁"), const QStringList &types = {});
    // Adds ready-made folder `index` of recommendedFolders(); none for an index outside the table.
    std::optional<model::Folder> addRecommended(int index);
    Q_INVOKABLE void renameFolder(const QString &folderId, const QString &name);
    Q_INVOKABLE void setFolderEmoji(const QString &folderId, const QString &emoji);
    Q_INVOKABLE void reorderFolders(int from, int to);
    Q_INVOKABLE void toggleFolderType(const QString &folderId, const QString &type);
    Q_INVOKABLE void setFolder(const QString &folderId);
    Q_INVOKABLE void deleteFolder(const QString &folderId);
    Q_INVOKABLE int folderUnread(const QString &folderId);
    Q_INVOKABLE bool folderContainsChat(const QString &folderId, const QString &chatId) const;
    Q_INVOKABLE bool folderHasChat(const QString &folderId, const QString &chatId, bool excluded) const;
    Q_INVOKABLE void addChatToFolder(const QString &folderId, const QString &chatId, bool excluded = false);
    Q_INVOKABLE void removeChatFromFolder(const QString &folderId, const QString &chatId, bool excluded);
    Q_INVOKABLE void toggleFolderChat(const QString &folderId, const QString &chatId, bool excluded);
    Q_INVOKABLE void setChatInFolder(const QString &folderId, const QString &chatId, bool in);
    Q_INVOKABLE void toggleArchivedView();
    // The settings page of folders opens (the settings topic answers the signal).
    Q_INVOKABLE void openFolderSettings() { emit folderSettingsRequested(); }
    void setShowArchived(bool on);

    // Drag of a pinned chat within all visible pinned chats.
    Q_INVOKABLE void reorderPins(const QString &chatId, int newIndex);
    // Drag within the pinned block of a folder: the index counts that folder's pinned chats only, so the
    // chat is placed next to its new neighbour of the folder.
    Q_INVOKABLE void reorderFolderPins(const QString &folderId, const QString &chatId, int newIndex);

    QString chatPreviewLine(const model::Chat &chat) const;
    Q_INVOKABLE QString chatPreviewLine(const QString &chatId) const;

    static QString newFolderId(qint64 nowUs);
    static model::Folder builtInFolder();
    // A folder's name as shown: the built-in one's in the interface language, the user's as they named it.
    static QString shownName(const model::Folder &folder);

    // Reads the account's folders (the built-in folder first) and selects "all".
    void restore();
    void clearSession();

    // The shown order the topic follows; set once by the composition.
    void setVisibleChats(VisibleChats *order) { m_order = order; }

signals:
    void foldersChanged();
    void folderSettingsRequested();

private:
    model::Folder *find(const QString &id);
    void persist();
    void changedNotify();
    void applyPinOrder(const QStringList &visiblePinned);
    QStringList visiblePinnedIds();

    VisibleChats *m_order = nullptr;
    StateContext &m_ctx;
    HistoryState &m_history;
    ChatListState &m_chatList;
    std::vector<model::Folder> m_folders{builtInFolder()};
    QString m_selected = QStringLiteral("all");
    bool m_showArchived = false;
};

} // namespace state
