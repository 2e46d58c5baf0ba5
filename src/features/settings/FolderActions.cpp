/*
 * Carries out folder actions on the application's folder state and confirms them with a toast, and
 * turns the recommended folders into rows for a view.
 */
#include "features/settings/FolderActions.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/chatlist/FolderRules.h"
#include "state/chatlist/FolderState.h"

#include <QVariantMap>

namespace settings {

void deleteFolder(state::AppState &app, const QString &folderId)
{
    const model::Folder *folder = app.folders()->folderById(folderId);
    const QString name = folder ? folder->name : QString(); // the record goes with the folder
    app.folders()->deleteFolder(folderId);
    app.showToast(l10n::tr(QStringLiteral("Папка «")) + name + l10n::tr(QStringLiteral("» удалена")));
}

QVariantList recommendedFolderRows()
{
    QVariantList list;
    // Names and descriptions are translated on each call, so the rows have to be fetched again
    // after a language change; the emoji passes through untranslated.
    for (const state::RecommendedFolder &rec : state::recommendedFolders())
        list.append(QVariantMap{{QStringLiteral("name"), l10n::tr(rec.name)},
            {QStringLiteral("description"), l10n::tr(rec.description)}, {QStringLiteral("emoji"), rec.emoji}});
    return list;
}

void addRecommendedFolder(state::AppState &app, int index)
{
    // The toast takes its name from the folder that was added, so nothing is shown when
    // addRecommended returns none.
    if (const auto folder = app.folders()->addRecommended(index))
        app.showToast(l10n::tr(QStringLiteral("Папка «")) + folder->name + l10n::tr(QStringLiteral("» добавлена")));
}

} // namespace settings
