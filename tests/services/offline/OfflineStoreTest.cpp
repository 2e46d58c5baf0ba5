/*
 * Tests the per-account snapshots of chats and messages kept for offline use. The store is driven
 * through its coroutine calls, and the files beneath are read, damaged or planted directly to
 * check names, content and leftovers. An account has to be selected with use() before anything is
 * stored. Later tests start several operations without waiting between them, to fix the order in
 * which they take effect.
 */
#include "services/offline/OfflineStore.h"

#include "models/Chat.h"
#include "models/Message.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace {

using model::Json;
using services::OfflineStore;

// The log lines printed while it lives.
class LogLines
{
public:
    // The lines are static and shared by every instance, so they are emptied here and one instance
    // should live at a time. From now on messages come here instead of to the earlier handler.
    LogLines()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogLines::handle);
    }
    // Puts the earlier handler back, so later tests print as usual.
    ~LogLines() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Qt takes a plain function pointer, so this has to be static, and the list it fills as well.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines.push_back(message); }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Gives objects numbered from 1, so numbered(2) is [{"i":1},{"i":2}]. The numbers show later which
// entries survived and in what order.
OfflineStore::JsonList numbered(int count)
{
    OfflineStore::JsonList list;
    for (int i = 1; i <= count; ++i)
        list.push_back(Json{{"i", i}});
    return list;
}

// Nothing and an empty list both come out empty here, so tests that care about the difference
// check has_value() themselves. An object without "i" counts as 0.
std::vector<int> numbersOf(const std::optional<OfflineStore::JsonList> &list)
{
    std::vector<int> numbers;
    for (const Json &item : list.value_or(OfflineStore::JsonList{}))
        numbers.push_back(item.value("i", 0));
    return numbers;
}

// Both ends are included: range(2, 4) is 2, 3, 4.
std::vector<int> range(int first, int last)
{
    std::vector<int> numbers;
    for (int i = first; i <= last; ++i)
        numbers.push_back(i);
    return numbers;
}

// A file that is missing gives the same empty result as an empty one.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders as needed and replaces old content. A failed ASSERT leaves just this
// helper, so the calling test records the failure and runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// m_base is declared before store because the store is built from its path.
class OfflineStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        // Without a selected account the store would ignore the saves the tests begin with.
        store.use(QStringLiteral("abc"));
    }

    QString folder() const { return m_base.filePath(QStringLiteral("talvik_offline")); }
    // Files are named after the hash of the account ("abc" here) and of the chat.
    QString chatsFile() const { return folder() + QStringLiteral("/-18e05de6fabea8b5_chats.json"); }
    // Folders are listed too, since some tests put one among the snapshots and expect it to stay.
    QStringList filesInFolder() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_base;
    OfflineStore store{m_base.path()};
};

TEST(OfflineStoreHashTest, WritesSignedPaddedHexOfFnv1a)
{
    // The 64-bit hash is read as a signed number, written as sign and magnitude, and filled with
    // zeros on the left to 16 characters. The empty text keeps the basis cbf29ce484222325, which
    // is negative with magnitude 340d631b7bdddcdb. In "0-ff8ddffedb4c51" the sign and 14 digits
    // make 15 characters, so one zero goes in front of the sign. These are file names: a change
    // here would orphan the snapshots already on disk.
    const struct
    {
        QString text;
        QString hash;
    } cases[] = {
        {QStringLiteral("abc"), QStringLiteral("-18e05de6fabea8b5")}, // negative: sign and magnitude
        {QString(), QStringLiteral("-340d631b7bdddcdb")}, // the offset basis itself
        {QStringLiteral("u1"), QStringLiteral("08c47b07b56747f3")}, // positive, padded to 16
        {QStringLiteral("u1100"), QStringLiteral("-190188c92f0e32a")}, // 15 digits and the sign: 16
        {QStringLiteral("u64960"), QStringLiteral("0-ff8ddffedb4c51")}, // padding goes before the sign
        {QStringLiteral("Анна"), QStringLiteral("47d101b24f10ba2d")}, // hashed over UTF-8 bytes
        {QStringLiteral("dm_u1_u2"), QStringLiteral("-759440e4542aed3f")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OfflineStore::hashId(c.text), c.hash) << c.text.toStdString();
}

TEST_F(OfflineStoreTest, SnapshotsLiveInNamedFilesAsCompactJson)
{
    // The chat list file is named after the account alone; a history file adds "_h2_" and the hash
    // of the chat id.
    QCoro::waitFor(store.saveChats(numbered(2)));
    QCoro::waitFor(store.saveHistory(QStringLiteral("dm_u1_u2"), numbered(1)));

    EXPECT_EQ(readBytes(chatsFile()), QByteArray(R"([{"i":1},{"i":2}])"));
    EXPECT_EQ(readBytes(folder() + QStringLiteral("/-18e05de6fabea8b5_h2_-759440e4542aed3f.json")),
        QByteArray(R"([{"i":1}])"));
    EXPECT_EQ(filesInFolder().size(), 2)
        << filesInFolder().join(QLatin1Char(' ')).toStdString(); // no temporary file left
}

TEST_F(OfflineStoreTest, RecordsComeBackAsWritten)
{
    model::Chat chat;
    chat.id = QStringLiteral("dm_u1_u2");
    chat.name = QStringLiteral("Анна 👋");
    chat.unread = 3;
    model::Message message;
    message.id = QStringLiteral("m1");
    // This is 2^53 + 1; a trip through a double would bring it back as 9007199254740992.
    message.seq = 9007199254740993; // beyond a double's exact range
    message.text = QStringLiteral("Привет, **мир** 🌍");

    QCoro::waitFor(store.saveChats({chat.toJson()}));
    QCoro::waitFor(store.saveHistory(chat.id, {message.toJson()}));
    const auto chats = QCoro::waitFor(store.loadChats());
    const auto history = QCoro::waitFor(store.loadHistory(chat.id));

    ASSERT_TRUE(chats && chats->size() == 1);
    ASSERT_TRUE(history && history->size() == 1);
    const auto chatBack = model::Chat::fromJson(chats->front());
    const auto messageBack = model::Message::fromJson(history->front());
    ASSERT_TRUE(chatBack && messageBack);
    // Comparing the JSON forms covers the fields that are written, without naming each one.
    EXPECT_EQ(chatBack->toJson(), chat.toJson());
    EXPECT_EQ(messageBack->toJson(), message.toJson());
    // A chat that was never saved gives nothing, although its id differs from the saved one by a
    // single character.
    EXPECT_EQ(QCoro::waitFor(store.loadHistory(QStringLiteral("dm_u1_u3"))), std::nullopt);
}

TEST_F(OfflineStoreTest, KeepsTheFirstChatsAndTheLastMessages)
{
    // Up to 200 chats are kept from the front and up to 60 messages from the back. With 250 given,
    // the messages kept start at 250 - 60 + 1 = 191. The rows 201 and 200, and 61 and 60, sit on
    // either side of the two limits.
    const struct
    {
        int given;
        std::vector<int> chats;
        std::vector<int> history;
    } cases[] = {
        {250, range(1, 200), range(191, 250)},
        {201, range(1, 200), range(142, 201)},
        {200, range(1, 200), range(141, 200)},
        {61, range(1, 61), range(2, 61)},
        {60, range(1, 60), range(1, 60)},
        {3, range(1, 3), range(1, 3)},
        {0, {}, {}},
    };
    // Each round overwrites the files of the one before, so a shorter list must leave no remains
    // of a longer one.
    for (const auto &c : cases) {
        QCoro::waitFor(store.saveChats(numbered(c.given)));
        QCoro::waitFor(store.saveHistory(QStringLiteral("c"), numbered(c.given)));
        const auto chats = QCoro::waitFor(store.loadChats());
        const auto history = QCoro::waitFor(store.loadHistory(QStringLiteral("c")));
        ASSERT_TRUE(chats.has_value()) << c.given; // an empty array is an empty list, not nothing
        ASSERT_TRUE(history.has_value()) << c.given;
        EXPECT_EQ(numbersOf(chats), c.chats) << c.given;
        EXPECT_EQ(numbersOf(history), c.history) << c.given;
    }
}

TEST_F(OfflineStoreTest, WithoutAnAccountNothingIsReadWrittenOrCleared)
{
    QCoro::waitFor(store.saveChats(numbered(2)));
    // An empty account id deselects the account. The snapshot already saved for "abc" has to
    // survive everything that follows.
    store.use(QString());

    QCoro::waitFor(store.saveChats(numbered(5)));
    QCoro::waitFor(store.saveHistory(QStringLiteral("c"), numbered(5)));
    EXPECT_EQ(QCoro::waitFor(store.loadChats()), std::nullopt);
    QCoro::waitFor(store.clear());

    // Had the clear or the saves acted on the last account, this file would be gone or hold five
    // entries.
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("-18e05de6fabea8b5_chats.json")});
    EXPECT_EQ(readBytes(chatsFile()), QByteArray(R"([{"i":1},{"i":2}])"));
}

TEST_F(OfflineStoreTest, AccountsKeepTheirOwnFilesAndClearRemovesOnlyTheSelectedOnes)
{
    // "abc" gets one entry and "u1" gets two, so a mix-up between the accounts shows in the
    // numbers.
    QCoro::waitFor(store.saveChats(numbered(1)));
    QCoro::waitFor(store.saveHistory(QStringLiteral("c"), numbered(1)));
    store.use(QStringLiteral("u1"));
    QCoro::waitFor(store.saveChats(numbered(2)));
    QCoro::waitFor(store.saveHistory(QStringLiteral("c"), numbered(2)));
    EXPECT_EQ(numbersOf(QCoro::waitFor(store.loadChats())), range(1, 2));

    // Clearing "abc" (whose namespace starts with "-") takes its snapshots and a stale temporary file, and leaves
    // the other account, foreign files and folders alone.
    store.use(QStringLiteral("abc"));
    writeBytes(chatsFile() + QStringLiteral(".part-Ab12Cd"), "[");
    // This name lacks the account's prefix. The folder made next has the prefix but is not a
    // snapshot file. Both must stay.
    writeBytes(folder() + QStringLiteral("/unrelated.json"), "[]");
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("-18e05de6fabea8b5_folder")));
    QCoro::waitFor(store.clear());

    EXPECT_EQ(QCoro::waitFor(store.loadChats()), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(store.loadHistory(QStringLiteral("c"))), std::nullopt);
    QStringList left = filesInFolder();
    // Plain code unit order puts "-" before "0" before "u", which is the order expected below.
    left.sort();
    EXPECT_EQ(left,
        (QStringList{QStringLiteral("-18e05de6fabea8b5_folder"), QStringLiteral("08c47b07b56747f3_chats.json"),
            QStringLiteral("08c47b07b56747f3_h2_-509c21b379fe100e.json"), QStringLiteral("unrelated.json")}));

    // The account stays selected after a clear: new snapshots are written under it again.
    QCoro::waitFor(store.saveChats(numbered(1)));
    EXPECT_EQ(numbersOf(QCoro::waitFor(store.loadChats())), range(1, 1));
    store.use(QStringLiteral("u1"));
    // The other account's history is still whole after the clear and the new save.
    EXPECT_EQ(numbersOf(QCoro::waitFor(store.loadHistory(QStringLiteral("c")))), range(1, 2));
}

TEST_F(OfflineStoreTest, DamagedOrUnexpectedContentGivesNothingAndLosesNothingElse)
{
    // Text that cannot be parsed gives nothing and its file is removed. Valid JSON of the wrong
    // shape also gives nothing, but the file stays. In a mixed list the objects are kept in order
    // and the other elements are skipped. In the UTF-8 case, C3 announces a second byte that 28
    // cannot be.
    const struct
    {
        const char *name;
        QByteArray content;
        bool gives;
        std::vector<int> numbers;
        bool fileKept;
    } cases[] = {
        {"malformed JSON", R"([{"i":1},)", false, {}, false},
        {"truncated", R"([{"i":1},{"i)", false, {}, false},
        {"malformed UTF-8", "[{\"i\":1,\"t\":\"\xC3\x28\"}]", false, {}, false},
        {"empty file", "", false, {}, false},
        {"object instead of a list", R"({"i":1})", false, {}, true},
        {"text instead of a list", R"("chats")", false, {}, true},
        {"mixed elements", R"([{"i":1},2,"x",null,[{"i":9}],{"i":3}])", true, {1, 3}, true},
        {"empty list", "[]", true, {}, true},
    };
    for (const auto &c : cases) {
        // Written past the store, so the load meets the bytes exactly as given.
        writeBytes(chatsFile(), c.content);
        const auto chats = QCoro::waitFor(store.loadChats());
        EXPECT_EQ(chats.has_value(), c.gives) << c.name;
        EXPECT_EQ(numbersOf(chats), c.numbers) << c.name;
        EXPECT_EQ(QFile::exists(chatsFile()), c.fileKept) << c.name;
    }
}

TEST_F(OfflineStoreTest, LongTextsAreDecodedOnAWorkerWithTheSameResult)
{
    // The limit counts UTF-16 code units, not bytes: the emoji is two units in four bytes.
    const auto fileOfUnits = [](qsizetype units) {
        // The wrapper [{"t":""}] takes 10 units and the two leading characters take 3, so units -
        // 13 letters fill the file to exactly the length asked for.
        const QString text = QStringLiteral("😀ж") + QString(units - 13, QLatin1Char('a'));
        return std::make_pair(QStringLiteral("[{\"t\":\"%1\"}]").arg(text), text);
    };
    // The limit itself is still decoded in place; one unit more goes to a worker.
    for (const qsizetype units : {OfflineStore::kInPlaceDecodeLimit, OfflineStore::kInPlaceDecodeLimit + 1}) {
        const auto [content, text] = fileOfUnits(units);
        // Confirms the arithmetic above; otherwise the boundary would be tested at the wrong
        // length.
        ASSERT_EQ(content.size(), units);
        writeBytes(chatsFile(), content.toUtf8());

        // The counter runs on over the store's life, so the difference is what matters.
        const quint64 before = store.workerDecodes();
        const auto chats = QCoro::waitFor(store.loadChats());
        EXPECT_EQ(store.workerDecodes() - before, units > OfflineStore::kInPlaceDecodeLimit ? 1u : 0u) << units;
        ASSERT_TRUE(chats && chats->size() == 1) << units;
        EXPECT_EQ(model::textOf(chats->front().at("t")), text);
    }
    // A long broken text is removed as well.
    writeBytes(chatsFile(), "[" + QByteArray(60000, ' '));
    EXPECT_EQ(QCoro::waitFor(store.loadChats()), std::nullopt);
    EXPECT_FALSE(QFile::exists(chatsFile()));
}

TEST_F(OfflineStoreTest, AWriteCutShortBeforeTheRenameLeavesThePreviousSnapshot)
{
    QCoro::waitFor(store.saveChats(numbered(3)));
    // What a crash in the middle of the next write leaves behind (or another writer's file in flight).
    const QString leftover = chatsFile() + QStringLiteral(".part-crash1");
    // The name follows the pattern of the store's temporary files and the content breaks off in
    // the middle.
    writeBytes(leftover, R"([{"i":7},{"i)");
    // A load reads the final name alone, so the last complete snapshot still comes back.
    EXPECT_EQ(numbersOf(QCoro::waitFor(store.loadChats())), range(1, 3));

    // Writes use temporary files of their own: the leftover is neither read nor reused.
    QCoro::waitFor(store.saveChats(numbered(2)));
    EXPECT_EQ(numbersOf(QCoro::waitFor(store.loadChats())), range(1, 2));
    EXPECT_EQ(readBytes(leftover), R"([{"i":7},{"i)");
    // Just the planted leftover remains: the save has renamed its own temporary file away.
    EXPECT_EQ(filesInFolder().filter(QStringLiteral(".part-")).size(), 1) << filesInFolder().join(u' ').toStdString();
}

TEST_F(OfflineStoreTest, NestingDepthTable)
{
    // Up to 64 levels are accepted. The last row must be refused without the process running out
    // of stack.
    const std::pair<int, bool> cases[] = {{3, true}, {64, true}, {65, false}, {20000, false}};
    for (const auto &[depth, accepted] : cases) {
        // The list and its object are two levels; the member holds the rest.
        const int inner = depth - 2;
        // For depth 3 this writes [{"i":1,"x":[0]}]; for 65 it writes 63 inner lists, one level
        // too many.
        writeBytes(chatsFile(), "[{\"i\":1,\"x\":" + QByteArray(inner, '[') + "0" + QByteArray(inner, ']') + "}]");
        EXPECT_EQ(QCoro::waitFor(store.loadChats()).has_value(), accepted) << depth;
    }
}

TEST_F(OfflineStoreTest, AFailedWriteLogsOneLineAndKeepsGoing)
{
    // A folder where the snapshot should be makes the final rename fail.
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("-18e05de6fabea8b5_chats.json/x")));
    // Started after the set-up, so that just the lines of the failing save are counted.
    LogLines log;
    QCoro::waitFor(store.saveChats(numbered(2)));

    // The save itself completes normally. The failure is told in the log and not to the caller.
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("[OfflineStore] snapshot write failed: ")));
    EXPECT_TRUE(filesInFolder().filter(QStringLiteral(".part")).isEmpty()); // the temporary file went too
    EXPECT_EQ(QCoro::waitFor(store.loadChats()), std::nullopt);
    EXPECT_TRUE(QDir(chatsFile()).exists()); // not a file of ours to delete
}

TEST_F(OfflineStoreTest, OperationsLandInTheOrderTheyWereAsked)
{
    // Two writes in flight: the later one decides, and the file is whole.
    auto first = store.saveChats(numbered(200));
    // Asked for while the first may still be running. The first list is far longer, so leftovers
    // of it in the file would be noticed.
    auto second = store.saveChats(numbered(2));
    QCoro::waitFor(first);
    QCoro::waitFor(second);
    EXPECT_EQ(numbersOf(QCoro::waitFor(store.loadChats())), range(1, 2));

    // A read asked for after a write sees that write.
    auto writing = store.saveHistory(QStringLiteral("c"), numbered(5));
    // Started without waiting for the write. If it ran ahead, it would find no history and give
    // nothing.
    auto reading = store.loadHistory(QStringLiteral("c"));
    QCoro::waitFor(writing);
    EXPECT_EQ(numbersOf(QCoro::waitFor(reading)), range(1, 5));

    // A clear at sign-out is not undone by a write that was still on its way.
    auto late = store.saveChats(numbered(4));
    // The clear has to run after the pending save; the other way round the save would put the
    // account's data back on disk.
    auto clearing = store.clear();
    QCoro::waitFor(late);
    QCoro::waitFor(clearing);
    EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(QLatin1Char(' ')).toStdString();
}

// A load removes a file that it cannot parse. That removal belongs to the load's own turn: if it
// came later, it would delete the good snapshot written by the save queued behind it.
TEST_F(OfflineStoreTest, ABrokenSnapshotReadDoesNotDeleteTheWriteThatFollowsIt)
{
    writeBytes(chatsFile(), "[{");
    auto reading = store.loadChats();
    auto writing = store.saveChats(numbered(3));
    EXPECT_EQ(QCoro::waitFor(reading), std::nullopt);
    QCoro::waitFor(writing);
    EXPECT_EQ(numbersOf(QCoro::waitFor(store.loadChats())), range(1, 3));
}

TEST_F(OfflineStoreTest, AFolderThatCannotBeMadeIsTriedAgainNextTime)
{
    // A plain file stands where the snapshot folder's parent should be.
    const QString blocker = m_base.filePath(QStringLiteral("blocked"));
    // No folder can be created below a plain file, so creating the snapshot folder fails.
    writeBytes(blocker, "x");
    store.setBaseDirectory(blocker);
    // The account is selected again after the base folder has changed.
    store.use(QStringLiteral("abc"));

    // None of these calls may fail loudly: the save is dropped, the load gives nothing and the
    // clear has nothing to do.
    QCoro::waitFor(store.saveChats(numbered(2)));
    EXPECT_EQ(QCoro::waitFor(store.loadChats()), std::nullopt);
    QCoro::waitFor(store.clear());
    // An empty path tells that there is no usable folder at present.
    EXPECT_TRUE(store.directory().isEmpty());

    // With the obstacle gone the same store works again, so the earlier failure must not have been
    // remembered as final.
    ASSERT_TRUE(QFile::remove(blocker));
    QCoro::waitFor(store.saveChats(numbered(2)));
    EXPECT_EQ(numbersOf(QCoro::waitFor(store.loadChats())), range(1, 2));
    EXPECT_TRUE(QFile::exists(blocker + QStringLiteral("/talvik_offline/-18e05de6fabea8b5_chats.json")));
}

} // namespace
