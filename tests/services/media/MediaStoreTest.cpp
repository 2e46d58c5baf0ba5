/*
 * Exercises the on-disk media cache in a temporary folder: writing, reading, name checks,
 * trimming, listing and clearing. Most tests go through the store's own calls, while plant() puts
 * files straight into its folder to control size and age. The folder's content is then read
 * directly from disk, so partial files that the store hides from its listing are seen too.
 */
#include "services/media/MediaStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using services::CachedMediaFile;
using services::MediaStore;

namespace {

// The 64-bit type keeps sizes built from it out of int arithmetic.
constexpr qint64 kMiB = 1024 * 1024;

// The members depend on their order: dir is taken from root, and store is built from dir. plant()
// makes no folder itself, so it relies on the store having created one when it was constructed.
class MediaStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir root;
    QString dir = root.path() + "/talvik_media";
    MediaStore store{dir};

    // A sparse file of the given size whose last use lies `ageSeconds` in the past.
    void plant(const QString &name, qint64 size, int ageSeconds)
    {
        QFile file(dir + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Growing the file needs no data written, so hundreds of MiB stay cheap to plant.
        ASSERT_TRUE(file.resize(size));
        // Set after the resize, which would otherwise move the modification time back to now.
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    }
    // Hidden files are included so that a temporary file with a leading dot would not be missed.
    QStringList files() const { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

TEST_F(MediaStoreTest, WritesAtomicallyIntoAPrivateFolder)
{
    // No read right may remain for the group or for others.
    EXPECT_EQ(
        QFileInfo(dir).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    EXPECT_TRUE(store.writeMedia("a.jpg", "one"));
    EXPECT_TRUE(store.writeMedia("a.jpg", "two"));
    EXPECT_EQ(store.readMedia("a.jpg"), QByteArray("two"));
    EXPECT_EQ(files(), QStringList{"a.jpg"}); // no partial file left behind
    EXPECT_FALSE(store.readMedia("missing.jpg"));
    // Empty content is refused, so an entry without bytes is never stored.
    EXPECT_FALSE(store.writeMedia("empty.jpg", {}));
}

TEST_F(MediaStoreTest, UnsafeNamesAreNeitherReadNorWritten)
{
    // A real file outside the store makes the check meaningful: if "../secret" were followed, the
    // read would succeed.
    QFile outside(root.path() + "/secret");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("s");
    outside.close();
    for (const QString &name : {QString(), QString(129, 'a'), QString("../secret"), QString("a/b"), QString("a\\b"),
             QString("x..y"), QString("a.jpg.1f.part")}) {
        EXPECT_FALSE(MediaStore::isSafeName(name)) << name.toStdString();
        EXPECT_FALSE(store.writeMedia(name, "x"));
        EXPECT_FALSE(store.readMedia(name));
    }
    // The length limit is inclusive: 128 letters pass and the 129 above do not.
    EXPECT_TRUE(MediaStore::isSafeName(QString(128, 'a')));
    EXPECT_TRUE(files().isEmpty());
}

// The four files hold 320 MiB. stale.part, the oldest, goes first and leaves 300; older.jpg has
// just been read, so old.jpg goes next and leaves 200. The expected result needs a limit of at
// least 200 and below 300 MiB.
TEST_F(MediaStoreTest, TrimDeletesTheLeastRecentlyUsedDownToTheLimit)
{
    plant("old.jpg", 100 * kMiB, 300);
    plant("older.jpg", 100 * kMiB, 400);
    plant("stale.part", 20 * kMiB, 500); // partial files count and go first when oldest
    plant("new.jpg", 100 * kMiB, 100);
    // Reading makes a file the newest.
    ASSERT_TRUE(store.readMedia("older.jpg"));
    store.trimMediaCache();
    EXPECT_EQ(files(), QStringList({"new.jpg", "older.jpg"}));
    EXPECT_LE(store.cacheSizeBytes(), MediaStore::kLimitBytes);
}

TEST_F(MediaStoreTest, ListingHidesPartialFilesBiggestFirst)
{
    plant("small.png", 10, 0);
    plant("big.jpg", 3000, 0);
    plant("big.jpg.1234.part", 9000, 0);
    plant("mid.mp4", 500, 0);
    // The partial file is the biggest at 9000 bytes, yet it must not be listed.
    EXPECT_EQ(
        store.listCachedMedia(), QList<CachedMediaFile>({{"big.jpg", 3000}, {"mid.mp4", 500}, {"small.png", 10}}));
    // The size does count it: 10 + 3000 + 9000 + 500.
    EXPECT_EQ(store.cacheSizeBytes(), 12510);
}

TEST_F(MediaStoreTest, ClearEmptiesOnlyTheStore)
{
    QFile outside(root.path() + "/keep.txt");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("k");
    outside.close();
    plant("a.jpg", 10, 0);
    QDir(dir).mkpath("sub/deeper");
    plant("sub/deeper/b.jpg", 10, 0);
    // Both ten-byte files count, so the size includes subfolders.
    EXPECT_EQ(store.cacheSizeBytes(), 20);
    store.clearMediaCache();
    // Folders are listed as well, so an emptied "sub" left behind would fail here.
    EXPECT_TRUE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFile::exists(root.path() + "/keep.txt"));
    // Clearing must leave the store usable for the next write.
    EXPECT_TRUE(store.writeMedia("again.jpg", "x"));
    EXPECT_EQ(store.readMedia("again.jpg"), QByteArray("x"));
}

TEST_F(MediaStoreTest, NoFolderMeansNothingStored)
{
    // Without a folder, writes report failure, reads give nothing and the totals are zero.
    MediaStore none{QString()};
    EXPECT_FALSE(none.writeMedia("a.jpg", "x"));
    EXPECT_FALSE(none.readMedia("a.jpg"));
    EXPECT_TRUE(none.listCachedMedia().isEmpty());
    EXPECT_EQ(none.cacheSizeBytes(), 0);
    // These two return nothing to check; the test asks that they come back without a folder to
    // work on.
    none.trimMediaCache();
    none.clearMediaCache();
}

TEST_F(MediaStoreTest, DefaultFolderIsTheUsersOwnCache)
{
    const QString folder = MediaStore::defaultDirectory();
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/talvik_media");
    EXPECT_FALSE(folder.startsWith(QDir::tempPath()));
    // Holds where the user's cache location has not been redirected outside the home folder.
    EXPECT_TRUE(folder.startsWith(QDir::homePath()));
}

} // namespace
