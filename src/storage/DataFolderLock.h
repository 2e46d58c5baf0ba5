#pragma once

#include <QString>

namespace storage {

// One app process owns a data folder: the lock is taken at start, before anything writes there, and held
// until the process ends. A second process on the same folder fails to take it and must hand over to the
// owner or stop. The lock is the kernel's lock on the folder's ".lock" file, so it ends with its process
// however that ends, and a file nobody holds (left by a crash, emptied, damaged) never blocks a start.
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
    bool isLocked() const { return m_fd >= 0; }
    QString folder() const { return m_folder; }
    // The owner's process id after HeldByOther, when the lock file tells it; 0 otherwise.
    qint64 ownerPid() const { return m_ownerPid; }
    // The owner's hand-over socket: a per-folder name in the user's own runtime folder
    // ($XDG_RUNTIME_DIR, else an owner-only folder of the user's in the temporary folder). Empty when
    // no folder only this user can reach exists, so no other user can take the name.
    QString handoverName() const;
    // The runtime folder the hand-over socket lives in, made when missing; empty when none is safe.
    static QString runtimeFolder();

private:
    QString m_folder;
    int m_fd = -1;
    qint64 m_ownerPid = 0;
};

} // namespace storage
