#include "storage/DataFolderLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace services {

DataFolderLock::DataFolderLock(QString folder)
    : m_folder(QDir(folder).absolutePath())
{ }

DataFolderLock::~DataFolderLock() = default;

QString DataFolderLock::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

DataFolderLock::Result DataFolderLock::tryLock()
{
    if (isLocked())
        return Result::Acquired;
    m_ownerPid = 0;
    if (!QDir().mkpath(m_folder))
        return Result::Failed;
    auto lock = std::make_unique<QLockFile>(m_folder + QLatin1Char('/') + QLatin1String(kLockFileName));
    // Never stale by age: the owner may run for weeks. QLockFile still takes over a lock whose process is gone.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        return Result::Acquired;
    }
    if (lock->error() != QLockFile::LockFailedError)
        return Result::Failed;
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock->getLockInfo(&pid, &host, &app))
        m_ownerPid = pid;
    return Result::HeldByOther;
}

bool DataFolderLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

QString DataFolderLock::handoverName() const
{
    const QByteArray digest = QCryptographicHash::hash(m_folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("zelmor-") + QString::fromLatin1(digest.left(24));
}

} // namespace services
