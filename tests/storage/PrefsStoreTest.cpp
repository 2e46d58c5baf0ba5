/*
 * Checks PrefsStore as a typed key and value store over one JSON file: setters change memory at
 * once, and the write follows later in one go. A write is brought about by flush(), by the delay
 * running out in the event loop, or by the destructor. The tests reopen the file with a second
 * store to see what really reached the disk. Others feed in damaged files or unwritable paths and
 * use LogCapture to count the lines logged.
 */
#include "storage/PrefsStore.h"

#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using storage::PrefsStore;

namespace {

// A file that is missing and one that is empty both give empty bytes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failure leaves just this helper, and the calling
// test goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class PrefsStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    // The prefs folder does not exist at first, so the store has to create it for its first write.
    QString path() const { return m_dir.filePath(QStringLiteral("prefs/preferences.json")); }
};

TEST_F(PrefsStoreTest, TypedValuesSurviveARestart)
{
    {
        PrefsStore store(path());
        store.setString(QStringLiteral("l10n.locale"), QStringLiteral("en"));
        store.setBool(QStringLiteral("call_noise"), true);
        // This is 2^53 + 1, which a double cannot hold: it would come back as 9007199254740992.
        // The value survives just when integers are not passed through a double.
        store.setInt(QStringLiteral("big"), Q_INT64_C(9007199254740993)); // above 2^53
        store.setDouble(QStringLiteral("ui.sidebarWidth"), 312.5);
        store.setStringList(QStringLiteral("deleted.chats"), {QStringLiteral("dm_a_b"), QStringLiteral("ünï")});
        store.setString(QStringLiteral("gone"), QStringLiteral("x"));
        store.remove(QStringLiteral("gone"));
        ASSERT_TRUE(QCoro::waitFor(store.flush()));
    }
    PrefsStore again(path());
    EXPECT_EQ(again.getString(QStringLiteral("l10n.locale")), QStringLiteral("en"));
    EXPECT_EQ(again.getBool(QStringLiteral("call_noise")), true);
    EXPECT_EQ(again.getInt(QStringLiteral("big")), Q_INT64_C(9007199254740993));
    EXPECT_EQ(again.getDouble(QStringLiteral("ui.sidebarWidth")), 312.5);
    EXPECT_EQ(again.getStringList(QStringLiteral("deleted.chats")),
        QStringList({QStringLiteral("dm_a_b"), QStringLiteral("ünï")}));
    EXPECT_FALSE(again.contains(QStringLiteral("gone")));
    // Six keys were set and one was removed.
    EXPECT_EQ(again.keys().size(), 5);
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".part")));
}

TEST_F(PrefsStoreTest, WrongTypeReadsAsAbsent)
{
    PrefsStore store(path());
    store.setString(QStringLiteral("k"), QStringLiteral("1"));
    store.setDouble(QStringLiteral("d"), 1.5);
    store.setInt(QStringLiteral("i"), 2);
    // The getters return an optional, so a value of another type reads as no value and is not
    // converted: the text "1" is neither an integer nor a bool.
    EXPECT_FALSE(store.getInt(QStringLiteral("k")));
    EXPECT_FALSE(store.getBool(QStringLiteral("k")));
    EXPECT_FALSE(store.getStringList(QStringLiteral("k")));
    EXPECT_FALSE(store.getInt(QStringLiteral("d"))); // reals are not integers
    EXPECT_EQ(store.getDouble(QStringLiteral("i")), 2.0); // integers are numbers
    EXPECT_FALSE(store.getString(QStringLiteral("missing")));
}

TEST_F(PrefsStoreTest, ABurstOfSetsIsOneWriteOffTheLoop)
{
    PrefsStore store(path());
    QSignalSpy writes(&store, &PrefsStore::writeFinished);
    // The event loop does not run during this loop, so a delayed write cannot start between two
    // sets.
    for (int i = 0; i < 200; ++i)
        store.setInt(QStringLiteral("n"), i);
    EXPECT_FALSE(QFile::exists(path())); // nothing written synchronously
    // wait() runs the event loop until the first write is reported, or for 5 seconds at most.
    ASSERT_TRUE(writes.wait(5000));
    EXPECT_EQ(writes.size(), 1);
    EXPECT_TRUE(writes.front().front().toBool());
    // The loop ends at 199, so the one write must hold the last value and not the first.
    EXPECT_TRUE(readAll(path()).contains("199"));
}

// Each change starts the quiet time again (a dragged slider is one write), but a change never waits
// longer than the upper bound while changes keep coming.
TEST(PrefsStoreWriteDelay, QuietTimeUpToTheLongestWait)
{
    constexpr int quiet = PrefsStore::kWriteDelayMs;
    constexpr int longest = PrefsStore::kMaxWriteWaitMs;
    const std::tuple<qint64, qint64, int> cases[] = {
        // quiet for, pending for, wait left
        {0, 0, quiet},
        {40, 500, quiet - 40}, // a change 40 ms ago: wait out the rest of its quiet time
        {quiet, 500, 0},
        {quiet + 30, quiet + 30, 0},
        {10, longest - 100, 100}, // changes keep coming: the longest wait caps it
        {0, longest, 0},
        {0, longest * 5, 0},
    };
    // The wait left is the smaller of the quiet time left and the longest wait left, and not below
    // 0. For quiet + 30 the quiet time is overrun by 30 ms, which gives 0 and not -30. For a
    // change 10 ms ago with longest - 100 pending, the 100 ms left of the longest wait win.
    for (const auto &[quietFor, pendingFor, left] : cases)
        EXPECT_EQ(PrefsStore::writeWaitLeft(quietFor, pendingFor), left) << quietFor << " " << pendingFor;
}

TEST_F(PrefsStoreTest, TextsKeepALeadingByteOrderMark)
{
    // U+FEFF at the start of a text is easily dropped as an encoding mark when bytes are decoded,
    // but here it belongs to the value. Single texts and list entries are both checked.
    const QString ann = QStringLiteral("\uFEFFAnn");
    {
        PrefsStore store(path());
        store.setString(QStringLiteral("name"), ann);
        store.setStringList(QStringLiteral("names"), {ann});
        ASSERT_TRUE(QCoro::waitFor(store.flush()));
    }
    PrefsStore again(path());
    EXPECT_EQ(again.getString(QStringLiteral("name")), ann);
    EXPECT_EQ(again.getStringList(QStringLiteral("names")), QStringList{ann});
}

TEST_F(PrefsStoreTest, NestingDepthTable)
{
    // The outer object counts as the first level, so depth 2 gives {"k":"v","x":[0]} and depth 64
    // has 63 arrays inside it.
    const auto fileAt = [](int depth) {
        return "{\"k\":\"v\",\"x\":" + QByteArray(depth - 1, '[') + "0" + QByteArray(depth - 1, ']') + "}";
    };
    // 64 and 65 pin the limit from both sides, and 20000 shows that extreme nesting is refused in
    // the same way and does not exhaust the stack.
    const std::pair<int, bool> cases[] = {{2, true}, {64, true}, {65, false}, {20000, false}};
    for (const auto &[depth, accepted] : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("preferences.json"));
        writeAll(file, fileAt(depth));
        // The capture starts before the store, so lines logged while the file is being loaded are
        // counted.
        LogCapture log;
        PrefsStore store(file);
        EXPECT_EQ(store.contains(QStringLiteral("k")), accepted) << depth;
        EXPECT_EQ(log.lines().size(), accepted ? 0 : 1) << depth; // refused: moved aside with one line
    }
}

TEST_F(PrefsStoreTest, PendingChangesAreWrittenOnDestruction)
{
    {
        PrefsStore store(path());
        // There is no flush and no event loop here, so the destructor alone must write the change.
        store.setString(QStringLiteral("settings.blob"), QStringLiteral("{}"));
    }
    EXPECT_EQ(PrefsStore(path()).getString(QStringLiteral("settings.blob")), QStringLiteral("{}"));
}

TEST_F(PrefsStoreTest, DamagedFileIsMovedAsideWithOneLine)
{
    // In turn: JSON that is cut off, valid JSON whose root is an array and not an object, bytes
    // that are not UTF-8, and an empty file. An existing empty file counts as damaged, unlike a
    // missing one.
    const QByteArray cases[] = {"{\"a\": tru", "[1,2]", "\xff\xfe{}", ""};
    for (const QByteArray &damaged : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("preferences.json"));
        writeAll(file, damaged);
        LogCapture log;
        PrefsStore store(file);
        EXPECT_TRUE(store.keys().isEmpty());
        ASSERT_EQ(log.lines().size(), 1) << damaged.toStdString();
        EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("[PrefsStore] damaged preferences moved aside to ")));

        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("preferences.json.damaged-*")});
        ASSERT_EQ(aside.size(), 1);
        // The store stays usable after the move. Its next write must go to the normal path and
        // leave the file set aside untouched.
        store.setString(QStringLiteral("k"), QStringLiteral("v"));
        ASSERT_TRUE(QCoro::waitFor(store.flush()));
        EXPECT_EQ(readAll(dir.filePath(aside.front())), damaged); // the damaged data is kept as it was
    }
}

TEST_F(PrefsStoreTest, FailedWriteIsReportedAndKeepsTheValues)
{
    // The folder cannot be created: its parent is a file.
    writeAll(m_dir.filePath(QStringLiteral("blocker")), "x");
    PrefsStore store(m_dir.filePath(QStringLiteral("blocker/preferences.json")));
    store.setString(QStringLiteral("k"), QStringLiteral("v"));
    LogCapture log;
    EXPECT_FALSE(QCoro::waitFor(store.flush()));
    // A failed write must not roll back memory: the value is still readable for the rest of the
    // session.
    EXPECT_EQ(store.getString(QStringLiteral("k")), QStringLiteral("v"));
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("[PrefsStore] write of ")));
}

TEST_F(PrefsStoreTest, FlushWithNothingPendingSucceeds)
{
    PrefsStore store(path());
    // With nothing to write, flush() reports success and does not create an empty file.
    EXPECT_TRUE(QCoro::waitFor(store.flush()));
    EXPECT_FALSE(QFile::exists(path()));
}

} // namespace
