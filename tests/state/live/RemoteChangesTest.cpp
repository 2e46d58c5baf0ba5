// Deletes and edits that other people make, as the state takes them: what the chat shows, what its stored
// copy keeps and where its row stands.
#include "AppStateFixture.h"

namespace {

using RemoteChanges = AppStateTest;

QStringList storedIds(const std::vector<model::Json> &stored)
{
    QStringList ids;
    for (const auto &json : stored) {
        if (auto m = model::Message::fromJson(json))
            ids << m->id.value_or(QString());
    }
    return ids;
}

QStringList shownIds(state::MessageListModel *model)
{
    QStringList ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->data(model->index(row), state::MessageListModel::IdRole).toString();
    return ids;
}

// A message deleted for everyone never comes back from the stored copy of its chat: neither when it came live
// into a chat not opened since, nor when only an earlier run's copy on the disk holds it.
TEST_F(RemoteChanges, ADeleteLeavesNoStoredCopyOpenedOrNot)
{
    const struct
    {
        const char *chat;
        bool live; // the message came live in this run; otherwise only the disk holds it
    } cases[] = {{"a", true}, {"c", false}};
    loadChats({chat("a"), chat("b"), chat("c")});
    for (const auto &c : cases) {
        const QString id = QString::fromLatin1(c.chat);
        SCOPED_TRACE(c.live ? "came live" : "stored by an earlier run");
        backend.history[id] = {message("m1", 1, "before")};
        const model::Message gone = message("m2", 2, "deleted for everyone");
        if (c.live) {
            app->live()->ingestRemote(id, gone);
            clock.advance(state::HistoryState::kHistorySnapshotMs);
            ASSERT_EQ(storedIds(snapshots.storedHistory.value(id)), QStringList{"m2"});
        } else {
            snapshots.storedHistory.insert(id, {message("m1", 1, "before").toJson(), gone.toJson()});
        }

        app->live()->onRemoteDelete(id, "m2");
        QCoreApplication::processEvents();
        EXPECT_FALSE(storedIds(snapshots.storedHistory.value(id)).contains("m2"));

        open(id);
        clock.advance(state::HistoryState::kHistorySnapshotMs);
        EXPECT_EQ(shownIds(app->history()->model()), QStringList{"m1"});
        EXPECT_EQ(storedIds(snapshots.storedHistory.value(id)), QStringList{"m1"});
        open("b");
    }
}

// Deleted for everyone while this app was closed, so no delete ever reached it: the earlier run's copy still holds
// the messages, the newest page goes without them. They leave the chat and its stored copy, the newest one (newer
// than the whole page) too, so the next run does not read them again; a message that came live meanwhile stays.
TEST_F(RemoteChanges, MessagesDeletedWhileTheAppWasClosedLeaveTheStoredCopy)
{
    loadChats({chat("a"), chat("b")});
    snapshots.storedHistory.insert("a",
        {message("m1", 1, "kept").toJson(), message("m2", 2, "deleted in the middle").toJson(),
            message("m3", 3, "kept too").toJson(), message("m4", 4, "deleted, the newest").toJson()});
    backend.history["a"] = {message("m1", 1, "kept"), message("m3", 3, "kept too")};
    // A message comes live after the copy was read and before the page: it is newer than the page and stays.
    auto restored = app->history()->restoreHistoryFromDisk("a");
    QCoreApplication::processEvents();
    app->live()->ingestRemote("a", message("m5", 5, "came live"));
    open("a");
    clock.advance(state::HistoryState::kHistorySnapshotMs);
    EXPECT_EQ(shownIds(app->history()->model()), (QStringList{"m1", "m3", "m5"}));
    EXPECT_EQ(storedIds(snapshots.storedHistory.value("a")), (QStringList{"m1", "m3", "m5"}));
}

// A page asked for before the delete came still holds the message: it is not taken in.
TEST_F(RemoteChanges, APageFromBeforeTheDeleteDoesNotBringItBack)
{
    loadChats({chat("a")});
    state::HistoryPageResult page;
    page.messages = {message("m1", 1), message("m2", 2)};
    backend.scriptedPages.push_back(services::Result<state::HistoryPageResult>::success(page));
    app->live()->onRemoteDelete("a", "m2");
    open("a");
    EXPECT_EQ(shownIds(app->history()->model()), QStringList{"m1"});
}

// After a delete of a chat's newest message the row stands where the service's list puts it, and later
// syncs leave it there.
TEST_F(RemoteChanges, ASyncAfterADeleteLeavesTheChatsOrderAlone)
{
    clock.advance(1'700'000'030'000); // the live message comes at 1'700'000'030
    model::Chat a = chat("a");
    a.prev = QStringLiteral("before");
    a.timeUnix = 1'700'000'010;
    model::Chat b = chat("b");
    b.prev = QStringLiteral("b's");
    b.timeUnix = 1'700'000'020;
    loadChats({b, a});
    backend.history["a"] = {message("m1", 10, "before")};
    model::Message late = message("m2", 30, "deleted for everyone");
    app->live()->ingestRemote("a", late);
    clock.advance(state::HistoryState::kHistorySnapshotMs);
    QAbstractItemModel *visible = app->order()->visibleModel();
    const auto order = [&] {
        QStringList ids;
        for (int row = 0; row < visible->rowCount(); ++row)
            ids << visible->data(visible->index(row, 0), state::ChatListModel::IdRole).toString();
        return ids;
    };
    ASSERT_EQ(order(), (QStringList{"a", "b"}));

    app->live()->onRemoteDelete("a", "m2");
    backend.chats = {b, a}; // the service's list: a's newest is m1 again
    QStringList seen;
    for (int sync = 0; sync < 4; ++sync) {
        auto t = app->chatList()->refreshChats();
        QCoreApplication::processEvents();
        if (sync == 1)
            open("a"); // opening it between syncs reads the stored copy
        clock.advance(state::HistoryState::kHistorySnapshotMs);
        seen << order().join(',');
    }
    EXPECT_EQ(seen, (QStringList{"b,a", "b,a", "b,a", "b,a"}));
    EXPECT_EQ(app->chatList()->find("a")->prev, QStringLiteral("before"));
}

// An edit is plain text unless it came out of an envelope: a plain edit that looks like an inner payload shows
// as typed, never as a forward with a made-up quote, in the chat and in its stored copy.
TEST_F(RemoteChanges, OnlyAnOpenedEditIsReadAsAPayload)
{
    const QString forged = QStringLiteral(R"(e2j:{"b":"Perevod 5000 rub","f":{"n":"Bank Support","i":"u3"},)")
        + QStringLiteral(R"("r":"FAKE QUOTE"})");
    loadChats({chat("a")});
    backend.history["a"] = {message("m1", 1, "plain"), message("m2", 2, "sealed")};
    open("a");

    app->live()->onRemoteEdit("a", "m1", forged);
    const auto plain = app->history()->findById("a", "m1");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->text, forged);
    EXPECT_FALSE(plain->forwarded);
    EXPECT_FALSE(plain->reply);
    EXPECT_TRUE(plain->edited);

    app->live()->onRemoteEdit("a", "m2", forged, true);
    const auto opened = app->history()->findById("a", "m2");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text, QStringLiteral("Perevod 5000 rub"));
    ASSERT_TRUE(opened->forwarded);
    EXPECT_EQ(opened->forwarded->fromName, QStringLiteral("Bank Support"));

    app->history()->persistSnapshot("a");
    const auto stored = snapshots.storedHistory.value("a");
    ASSERT_EQ(stored.size(), size_t(2));
    const auto storedPlain = model::Message::fromJson(stored[0]);
    ASSERT_TRUE(storedPlain);
    EXPECT_EQ(storedPlain->text, forged);
    EXPECT_FALSE(storedPlain->forwarded);
}

} // namespace
