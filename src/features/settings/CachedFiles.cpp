/*
 * Lists a folder's files on a worker thread and publishes them as name and size maps on the
 * object's own thread. Setting the folder announces the new path at once, while the old list stays
 * visible until the new one is ready.
 */
#include "features/settings/CachedFiles.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace settings {

std::vector<CachedFiles::File> CachedFiles::list(const QString &folder)
{
    std::vector<File> files;
    if (folder.isEmpty())
        return files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.fileName().endsWith(QLatin1String(".part")))
            continue;
        files.push_back({info.fileName(), info.size()});
    }
    // Sorting has to come before the cut, so that of 100 files the 80 largest remain; equal sizes
    // keep the order in which they were found.
    std::stable_sort(files.begin(), files.end(), [](const File &a, const File &b) { return a.size > b.size; });
    if (files.size() > size_t(kShown))
        files.resize(kShown);
    return files;
}

void CachedFiles::setFolder(const QString &folder)
{
    m_folder = folder;
    emit folderChanged();
    // Numbers each request: if a second folder is set while listing 1 runs, the counter is 2 when
    // listing 1 ends, and its result is dropped.
    const quint64 generation = ++m_generation;
    auto *watcher = new QFutureWatcher<std::vector<File>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return; // a newer listing was asked for
        m_files.clear();
        for (const File &file : watcher->result())
            m_files.append(QVariantMap{{QStringLiteral("name"), file.name}, {QStringLiteral("size"), file.size}});
        emit filesChanged();
    });
    // The worker gets its own copy of the path and calls a static function, so it touches no
    // member even if this object is destroyed meanwhile.
    watcher->setFuture(QtConcurrent::run([folder] { return list(folder); }));
}

} // namespace settings
