#pragma once

#include <QByteArray>
#include <QString>

namespace services {

// Writes a file so that readers see either the old or the new content: "<name>.part", flush and
// fsync, then rename over "<name>". Safe to call from a worker thread.
class AtomicFile
{
public:
    // Empty text on success, otherwise the reason.
    static QString write(const QString &path, const QByteArray &data);
};

} // namespace services
