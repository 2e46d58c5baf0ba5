/*
 * Keeps one folder path for the process and settles which file a dialog's user chose. remember()
 * stores the path, and folder() tests it on disk at each read. shownChoice() reads the window's
 * items and leaves the stored path alone.
 */
#include "widgets/PickerFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QJSEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace widgets {

PickerFolder *PickerFolder::create(QQmlEngine *, QJSEngine *)
{
    static PickerFolder *instance = new PickerFolder;
    // An engine deletes the singletons it owns, which would leave the other engines with a
    // dangling pointer.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QUrl PickerFolder::folder() const
{
    // A folder removed since is no place to open in.
    if (!m_folder.isEmpty() && QFileInfo(m_folder).isDir())
        return QUrl::fromLocalFile(m_folder);
    return QUrl::fromLocalFile(QDir::homePath());
}

void PickerFolder::remember(const QVariant &picked)
{
    QUrl url = picked.toUrl();
    // A list does not convert to a URL, so its first element is tried.
    if (!url.isValid()) {
        const QVariantList list = picked.value<QVariantList>();
        if (!list.isEmpty())
            url = list.front().toUrl();
    }
    if (!url.isLocalFile())
        return;
    // For /a/b.png this is /a.
    const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
    if (folder == m_folder)
        return;
    m_folder = folder;
    emit folderChanged();
}

QVariantList PickerFolder::shownChoice(QQuickWindow *window, const QVariant &picked) const
{
    QVariantList accepted;
    for (const QVariant &url : picked.value<QVariantList>())
        accepted << url.toUrl();
    if (!window || accepted.size() != 1)
        return accepted;
    // The drawn dialog's list of files (its dialog, whose own choice is the accepted file, is the window's).
    QQuickItem *list = nullptr;
    for (QQuickItem *item : window->findChildren<QQuickItem *>(QStringLiteral("fileDialogListView"))) {
        // A window can hold several such lists; the accepted file tells whose it is.
        if (item->parent() && item->parent()->property("selectedFile").toUrl() == accepted.front().toUrl()) {
            list = item;
            break;
        }
    }
    QQuickItem *row = list ? list->property("currentItem").value<QQuickItem *>() : nullptr;
    const QUrl shown = row ? row->property("file").toUrl() : QUrl();
    // A highlighted folder is not a pick, so the accepted file stands.
    if (!shown.isLocalFile() || shown == accepted.front().toUrl() || QFileInfo(shown.toLocalFile()).isDir())
        return accepted;
    return {shown};
}

} // namespace widgets
