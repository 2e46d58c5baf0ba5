#pragma once

#include <QString>
#include <QVariantList>

namespace state {
class AppState;
}

namespace settings {

// The folder actions of both folder pages (the settings page and the narrow layout's folder manager), each
// followed by the toast that says what it did.

// Deletes the folder: "Папка «<name>» удалена".
void deleteFolder(state::AppState &app, const QString &folderId);
// The ready-made folders of state::recommendedFolders as {name, description, emoji}, in their order.
QVariantList recommendedFolderRows();
// Adds ready-made folder `index`: "Папка «<name>» добавлена".
void addRecommendedFolder(state::AppState &app, int index);

} // namespace settings
