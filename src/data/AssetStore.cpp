/*
 * Looks a path up in a process-wide cache and reads the resource on a miss, holding one lock
 * throughout.
 */
#include "data/AssetStore.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace data {

std::optional<QString> AssetStore::text(const QString &path)
{
    static QMutex mutex;
    static QHash<QString, QString> cache;
    QMutexLocker lock(&mutex);
    if (const auto it = cache.constFind(path); it != cache.cend())
        return *it;
    QFile file(QStringLiteral(":/") + path);
    // A failure is not cached, so a later call tries again.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll());
    cache.insert(path, text);
    return text;
}

} // namespace data
