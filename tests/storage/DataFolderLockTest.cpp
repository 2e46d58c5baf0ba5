/*
 * Checks that one lock object at a time owns a data folder and that the kernel's lock decides
 * this, not the text in the .lock file. The text serves to name the owner's process to those who
 * are refused. The tests also cover handoverName(), which gives a socket path that depends on the
 * data folder and the user's runtime folder, and prepares the private folder it lies in. Some of
 * them start real processes, and one changes XDG_RUNTIME_DIR and puts it back at the end.
 */
#include "storage/DataFolderLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using storage::DataFolderLock;

namespace {

TEST(DataFolderLockTest, OneOwnerPerFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    // Held by pointer so that the owner can end in the middle of the test while the second lock
    // lives on.
    auto first = std::make_unique<DataFolderLock>(folder);
    ASSERT_EQ(first->tryLock(), DataFolderLock::Result::Acquired);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/.lock")));

    // A second object is refused even within the same process, so the lock belongs to the object
    // and not to the process. The process id it reports is therefore our own.
    DataFolderLock second(folder);
    EXPECT_EQ(second.tryLock(), DataFolderLock::Result::HeldByOther);
    EXPECT_EQ(second.ownerPid(), QCoreApplication::applicationPid());
    EXPECT_FALSE(second.isLocked());
    // The refused side must work out the same name as the owner, or it could not reach it; another
    // folder must give another name.
    EXPECT_EQ(second.handoverName(), first->handoverName());

    DataFolderLock elsewhere(dir.filePath(QStringLiteral("other")));
    EXPECT_EQ(elsewhere.tryLock(), DataFolderLock::Result::Acquired);
    EXPECT_NE(elsewhere.handoverName(), first->handoverName());

    first.reset(); // the owner ends
    EXPECT_EQ(second.tryLock(), DataFolderLock::Result::Acquired);
}

TEST(DataFolderLockTest, AFileNobodyHoldsNeverBlocks)
{
    QProcess finished;
    finished.start(QStringLiteral("true"), {});
    ASSERT_TRUE(finished.waitForFinished(5000));
    // QProcess reports 0 when its process is no longer running, and 0 would not stand for a
    // finished owner, so a large number takes its place.
    const qint64 deadPid = finished.processId() ? finished.processId() : 999999;
    const QByteArray appLine = QCoreApplication::applicationName().toUtf8() + '\n';
    const QByteArray host = QSysInfo::machineHostName().toUtf8() + '\n';

    // The first two entries hold process id, application name and host name, one to a line. The
    // random entry passes its length of 14 because it contains a zero byte, where a plain C string
    // would end.
    const std::vector<std::pair<const char *, QByteArray>> contents{
        {"left by a finished process", QByteArray::number(deadPid) + '\n' + appLine + host},
        {"naming this very process", QByteArray::number(QCoreApplication::applicationPid()) + '\n' + appLine + host},
        {"empty", QByteArray()},
        {"truncated", QByteArray("12")},
        {"random", QByteArray("\x9f\x00\xff\x13garbage\n\n\x01", 14)},
        {"a negative number", QByteArray("-1\n")},
    };
    for (const auto &[what, bytes] : contents) {
        QTemporaryDir dir;
        QFile damaged(dir.filePath(QStringLiteral(".lock")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(bytes);
        damaged.close();

        DataFolderLock lock(dir.path());
        EXPECT_EQ(lock.tryLock(), DataFolderLock::Result::Acquired) << what;
        DataFolderLock second(dir.path());
        EXPECT_EQ(second.tryLock(), DataFolderLock::Result::HeldByOther) << what;
        // The second lock sees our process id and not the old content, so taking the lock also
        // rewrites the file.
        EXPECT_EQ(second.ownerPid(), QCoreApplication::applicationPid()) << what;
    }
}

TEST(DataFolderLockTest, AnotherProcessHoldsItUntilItEnds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral(".lock"));
    QProcess holder; // one process holds the kernel's lock on the file and writes nothing into it
    // The shell opens the file as descriptor 9, appending so that nothing is cut off, and locks
    // it. The last exec turns the shell itself into sleep, which keeps the descriptor. Without it
    // sleep would be a child that outlives the kill and still holds the lock. The path arrives as
    // $0, which spares quoting it inside the script.
    holder.start(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$0\"; flock 9; echo held; exec sleep 60"), file});
    // Waiting for the word "held" makes sure the lock is taken before tryLock() runs.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readAll().trimmed(), QByteArray("held"));

    DataFolderLock lock(dir.path());
    EXPECT_EQ(lock.tryLock(), DataFolderLock::Result::HeldByOther);
    EXPECT_EQ(lock.ownerPid(), 0); // the file names nobody: no made-up process id

    holder.kill(); // ends however it ends: the kernel lets go
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(lock.tryLock(), DataFolderLock::Result::Acquired);
}

TEST(DataFolderLockTest, HandoverSocketLivesInTheUsersOwnRuntimeFolder)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // An unset variable and an empty one both read as empty bytes, so this flag is needed to
    // restore the right state.
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    QTemporaryDir data;
    const QString fallback = QDir::tempPath() + QStringLiteral("/zelmor-runtime-") + QString::number(::geteuid());
    const QString link = data.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(runtime.path(), link));

    struct Case
    {
        const char *what;
        std::optional<QString> env;
        QString expectedBase;
    };
    // Just an absolute path to an existing real folder is accepted. The link is refused although
    // it points to the valid runtime folder.
    const std::vector<Case> cases{
        {"runtime folder set", runtime.path(), runtime.path()},
        {"unset", std::nullopt, fallback},
        {"relative", QStringLiteral("run/user"), fallback},
        {"a link", link, fallback},
        {"missing", data.filePath(QStringLiteral("missing")), fallback},
    };
    for (const Case &c : cases) {
        if (c.env)
            qputenv("XDG_RUNTIME_DIR", c.env->toUtf8());
        else
            qunsetenv("XDG_RUNTIME_DIR");
        const QString name = DataFolderLock(data.path()).handoverName();
        EXPECT_TRUE(name.startsWith(c.expectedBase + QStringLiteral("/zelmor/handover-")))
            << c.what << ": " << name.toStdString();
        // lstat does not follow links, so a link in place of the folder would show up with its own
        // mode.
        struct stat info = {};
        ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(name).path()).constData(), &info), 0) << c.what;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
        EXPECT_EQ(name, DataFolderLock(data.path()).handoverName()) << c.what; // the same for every start
    }

    // A folder another program loosened is narrowed again before a socket goes there.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // Qt keeps owner, user, group and other in one hex digit each, so 0x7777 opens the folder to
    // everybody.
    ASSERT_TRUE(QFile::setPermissions(runtime.filePath(QStringLiteral("zelmor")), QFileDevice::Permissions(0x7777)));
    const QString name = DataFolderLock(data.path()).handoverName();
    struct stat info = {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(name).path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

TEST(DataFolderLockTest, AFolderThatCannotBeMadeFails)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of the wanted folder is a plain file, so creating the folder fails. The result
    // must differ from HeldByOther, since there is no owner to hand over to.
    DataFolderLock lock(dir.filePath(QStringLiteral("file/data")));
    EXPECT_EQ(lock.tryLock(), DataFolderLock::Result::Failed);
}

} // namespace
