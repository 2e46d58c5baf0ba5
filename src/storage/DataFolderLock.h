#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace services {

// One app process owns a data folder: the lock is taken at start, before anything writes there, and held
// until the process ends. A second process on the same folder fails to take it and must hand over to the
// owner or stop. A lock left behind by a crashed process is taken over.
class DataFolderLock
{
public:
    enum class Result {
        Acquired,
        HeldByOther, // another running process owns the folder
        Failed, // the folder or its lock file cannot be made
    };

    explicit DataFolderLock(QString folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    // The application-data folder of the process (needs the application and organisation names set).
    static QString defaultFolder();
    static constexpr auto kLockFileName = ".lock";

    Result tryLock();
    bool isLocked() const;
    QString folder() const { return m_folder; }
    // The owner's process id after HeldByOther, when the lock file tells it; 0 otherwise.
    qint64 ownerPid() const { return m_ownerPid; }
    // A per-folder name for the owner's hand-over channel (a local socket name).
    QString handoverName() const;

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    qint64 m_ownerPid = 0;
};

} // namespace services
