// Signing out leaves nothing of the account on disk, even when snapshots come due while the real offline
// store is being cleared.
#include "AppStateFixture.h"
#include "services/offline/OfflineStore.h"
#include "support/Wait.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The real offline store behind the state's port. `afterClear` runs once the files are gone and before
// the state goes on: the moment a snapshot still armed would be written behind the wipe.
class OfflineSnapshots : public state::SnapshotStore
{
public:
    explicit OfflineSnapshots(const QString &dir)
        : store(dir)
    { }
    services::OfflineStore store;
    std::function<void()> afterClear;

    void use(QString userId) override { store.use(userId); }
    QCoro::Task<> saveChats(std::vector<model::Json> chats) override { co_await store.saveChats(std::move(chats)); }
    QCoro::Task<std::optional<std::vector<model::Json>>> loadChats() override { co_return co_await store.loadChats(); }
    QCoro::Task<> saveHistory(QString chatId, std::vector<model::Message> messages) override
    {
        std::vector<model::Json> list;
        for (const auto &m : messages)
            list.push_back(m.toJson());
        co_await store.saveHistory(std::move(chatId), std::move(list));
    }
    QCoro::Task<std::optional<std::vector<model::Json>>> loadHistory(QString chatId) override
    {
        co_return co_await store.loadHistory(std::move(chatId));
    }
    QCoro::Task<> clear() override
    {
        co_await store.clear();
        if (afterClear)
            afterClear();
    }
};

class SignOutSnapshotsTest : public AppStateTest
{
protected:
    QTemporaryDir dir;
    OfflineSnapshots offline{dir.path()};

    void SetUp() override
    {
        state::AppState::Ports ports;
        ports.backend = &backend;
        ports.snapshots = &offline;
        ports.notifier = &notifier;
        ports.sounds = &sounds;
        ports.account = &account;
        ports.clock = &clock;
        app = std::make_unique<state::AppState>(ports);
    }

    QStringList filesOnDisk() const
    {
        QStringList files;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }
};

TEST_F(SignOutSnapshotsTest, SnapshotsDueDuringTheClearAreNotWrittenForTheOldAccount)
{
    app->useAccount(QStringLiteral("u1"));
    backend.history[QStringLiteral("dm_1")] = {message(QStringLiteral("m1"), 1), message(QStringLiteral("m2"), 2)};
    loadChats({chat(QStringLiteral("dm_1"), QStringLiteral("u2"))});
    open(QStringLiteral("dm_1"));
    // The store answers from its file worker, so the page comes in a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowCountOf(QStringLiteral("dm_1")) == 2; }, 5000));
    // The account's snapshots are on disk, and both kinds are armed again.
    clock.advance(5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return filesOnDisk().size() >= 2; }, 5000))
        << filesOnDisk().join(u' ').toStdString();
    app->chatList()->persistChatsSnapshot();
    app->history()->scheduleSnapshot(QStringLiteral("dm_1"));

    offline.afterClear = [&] { clock.advance(5000); };
    wait(app->clearSession());

    // A write that slipped in behind the wipe would show up here once the file worker got to it.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !filesOnDisk().isEmpty(); }, 1000))
        << filesOnDisk().join(u' ').toStdString();
}

} // namespace
