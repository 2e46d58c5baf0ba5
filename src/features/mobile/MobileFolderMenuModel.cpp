/*
 * Serves one folder's menu to QML and carries out the chosen entry. The entries and their effects
 * come from the shared folder rules; this class finds the folder, applies the effect to the app
 * state and emits the signal that tells the shell what to open or that the menu should close.
 */
#include "features/mobile/MobileFolderMenuModel.h"

#include "state/chatlist/FolderState.h"

#include <QVariantMap>

namespace mobile {

MobileFolderMenuModel::MobileFolderMenuModel(QObject *parent)
    : QObject(parent)
{ }

void MobileFolderMenuModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    m_app = app;
    emit changed();
}

void MobileFolderMenuModel::setFolderId(const QString &id)
{
    if (id == m_folderId)
        return;
    m_folderId = id;
    emit changed();
}

// Built anew for both the shown list and activate(), so an index means the same entry in both as
// long as the folder's entries do not change. Empty without app or folder.
std::vector<FolderMenuEntry> MobileFolderMenuModel::currentEntries() const
{
    const model::Folder *folder = m_app ? m_app->folders()->folderById(m_folderId) : nullptr;
    return folder ? folderMenuEntries(*folder) : std::vector<FolderMenuEntry>();
}

QVariantList MobileFolderMenuModel::entries() const
{
    QVariantList out;
    for (const FolderMenuEntry &e : currentEntries())
        out << QVariantMap{{QStringLiteral("label"), e.label}, {QStringLiteral("icon"), e.icon},
            {QStringLiteral("danger"), e.danger}, {QStringLiteral("separatorAbove"), e.separatorAbove}};
    return out;
}

void MobileFolderMenuModel::activate(int index)
{
    const std::vector<FolderMenuEntry> all = currentEntries();
    // Also covers a missing app or folder: the list is empty then, so m_app needs no check below.
    if (index < 0 || index >= int(all.size()))
        return;
    const FolderMenuAction action = all[size_t(index)].action;
    const FolderMenuOutcome outcome = folderMenuOutcome(action);
    if (outcome.deletes)
        m_app->folders()->deleteFolder(m_folderId);
    if (!outcome.toast.isEmpty())
        m_app->showToast(outcome.toast);
    // The signal goes last, after the deletion and the toast, as its receiver may tear the menu
    // down.
    switch (action) {
    case FolderMenuAction::Edit:
        emit editRequested();
        break;
    case FolderMenuAction::AddChats:
        emit addChatsRequested();
        break;
    case FolderMenuAction::Reorder:
        emit manageRequested();
        break;
    case FolderMenuAction::Notify:
    case FolderMenuAction::Share:
    case FolderMenuAction::Delete:
        emit closeRequested();
        break;
    }
}

} // namespace mobile
