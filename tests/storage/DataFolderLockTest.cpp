#include "storage/DataFolderLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using services::DataFolderLock;

namespace {

TEST(DataFolderLockTest, OneOwnerPerFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    auto first = std::make_unique<DataFolderLock>(folder);
    ASSERT_EQ(first->tryLock(), DataFolderLock::Result::Acquired);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/.lock")));

    DataFolderLock second(folder);
    EXPECT_EQ(second.tryLock(), DataFolderLock::Result::HeldByOther);
    EXPECT_EQ(second.ownerPid(), QCoreApplication::applicationPid());
    EXPECT_FALSE(second.isLocked());
    EXPECT_EQ(second.handoverName(), first->handoverName());

    DataFolderLock elsewhere(dir.filePath(QStringLiteral("other")));
    EXPECT_EQ(elsewhere.tryLock(), DataFolderLock::Result::Acquired);
    EXPECT_NE(elsewhere.handoverName(), first->handoverName());

    first.reset(); // the owner ends
    EXPECT_EQ(second.tryLock(), DataFolderLock::Result::Acquired);
}

TEST(DataFolderLockTest, ALockLeftByAFinishedProcessIsTakenOver)
{
    QProcess finished;
    finished.start(QStringLiteral("true"), {});
    ASSERT_TRUE(finished.waitForFinished(5000));
    const qint64 deadPid = finished.processId() ? finished.processId() : 999999;

    QTemporaryDir dir;
    QFile stale(dir.filePath(QStringLiteral(".lock")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(deadPid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n');
    stale.close();

    DataFolderLock lock(dir.path());
    EXPECT_EQ(lock.tryLock(), DataFolderLock::Result::Acquired);
}

TEST(DataFolderLockTest, AFolderThatCannotBeMadeFails)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DataFolderLock lock(dir.filePath(QStringLiteral("file/data")));
    EXPECT_EQ(lock.tryLock(), DataFolderLock::Result::Failed);
}

} // namespace
