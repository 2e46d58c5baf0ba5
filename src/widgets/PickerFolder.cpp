#include "widgets/PickerFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QJSEngine>

namespace widgets {

PickerFolder *PickerFolder::create(QQmlEngine *, QJSEngine *)
{
    static PickerFolder *instance = new PickerFolder;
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
    if (!url.isValid()) {
        const QVariantList list = picked.value<QVariantList>();
        if (!list.isEmpty())
            url = list.front().toUrl();
    }
    if (!url.isLocalFile())
        return;
    const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
    if (folder == m_folder)
        return;
    m_folder = folder;
    emit folderChanged();
}

} // namespace widgets
