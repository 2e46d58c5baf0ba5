/*
 * Checks that AtomicFile::write replaces a file in one step, with four writers racing a reader and
 * with a stale temporary file in the way. An empty string returned by write means success, so
 * errors are collected as texts.
 */
#include "storage/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <vector>

using storage::AtomicFile;

namespace {

// Two app copies (or two stores) writing one file at once: every write lands whole, readers never see a
// mix or a half, and no temporary file is left behind.
TEST(AtomicFileTest, ConcurrentWritersNeverShareATemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    // The payload is 65536 equal letters and then the round's digits. The first byte therefore
    // occurs exactly 65536 times in a whole file, and fewer times if two writers' letters were
    // mixed.
    const auto payload
        = [](int writer, int round) { return QByteArray(64 * 1024, char('a' + writer)) + QByteArray::number(round); };
    std::vector<QFuture<QStringList>> writers;
    for (int w = 0; w < 4; ++w) {
        writers.push_back(QtConcurrent::run([&, w] {
            QStringList errors;
            for (int round = 0; round < 25; ++round) {
                const QString error = AtomicFile::write(path, payload(w, round));
                if (!error.isEmpty())
                    errors.append(error);
            }
            return errors;
        }));
    }
    QStringList seen;
    for (int i = 0; i < 200; ++i) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // not written yet
        const QByteArray bytes = file.readAll();
        ASSERT_GE(bytes.size(), 64 * 1024);
        EXPECT_EQ(bytes.count(bytes.front()), 64 * 1024) << "a mixed or partial file";
    }
    // result() blocks until its writer has ended, so the folder is listed when no write is under
    // way.
    for (auto &writer : writers)
        EXPECT_EQ(writer.result(), QStringList());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("preferences.json")});
}

TEST(AtomicFileTest, ALeftOverTemporaryFileIsNeverRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.json"));
    QFile leftover(path + QStringLiteral(".part"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("half");
    leftover.close();
    EXPECT_EQ(AtomicFile::write(path, "whole"), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "whole");
    // The written file must give group and others no read permission.
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

} // namespace
