#pragma once

#include <QByteArray>
#include <QString>

namespace storage {

// Writes a file so that readers see either the old or the new content: a uniquely named temporary file
// beside it ("<name>.part-XXXXXX"), flush and fsync, rename over "<name>", fsync the folder. Two writers of
// one file never share a temporary file; the last rename wins whole. Safe to call from any thread.
class AtomicFile
{
public:
    // Empty text on success, otherwise the reason.
    static QString write(const QString &path, const QByteArray &data);
    // The same without waiting for the disk: the new content is in place at once and outlives a killed
    // process, but only `sync` makes it outlive a power cut. For writes the GUI thread cannot wait for.
    static QString writeUnsynced(const QString &path, const QByteArray &data);
    // Flushes the file as it is now and its folder to the disk; empty text on success.
    static QString sync(const QString &path);
};

} // namespace storage
