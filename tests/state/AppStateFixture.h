/*
 * Builds a whole application state around in-memory fakes, so a test can script the service
 * through `backend` and check what the state asked of it. make() hands the fakes over as ports,
 * creates the state and attaches fatal model testers to its chat list, its message history and the
 * three ordered proxies. The fakes are plain members that outlive the state, while the testers
 * watch models reached through `app` and must go before it.
 */
#pragma once

#include "FakeBackend.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>

#include <memory>

// An application state on a manual clock with scripted stand-ins for the world outside; its list models and
// the chat list's proxies run under the model tester the whole time.
class AppStateTest : public ::testing::Test
{
protected:
    util::ManualClock clock;
    FakeBackend backend;
    FakeSnapshots snapshots;
    FakeNotifier notifier;
    FakeSounds sounds;
    FakeAccount account;
    storage::PrefsStore *prefsStore = nullptr; // none: the state keeps nothing on disk
    std::unique_ptr<state::AppState> app;
    std::unique_ptr<QAbstractItemModelTester> chatTester, msgTester;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> proxyTesters;

    void SetUp() override { make(); }

    // Runs before each test and may be called again, for example after setting prefsStore or to
    // get a state with no backend. The fakes keep what they have recorded across such a call.
    void make(bool withBackend = true)
    {
        state::AppState::Ports ports;
        ports.backend = withBackend ? &backend : nullptr;
        ports.snapshots = &snapshots;
        ports.notifier = &notifier;
        ports.sounds = &sounds;
        ports.account = &account;
        ports.clock = &clock;
        ports.prefs = prefsStore;
        chatTester.reset();
        msgTester.reset();
        proxyTesters.clear();
        // The new state is built before the old one is destroyed, so on a second call both exist
        // for a moment and point at the same fakes.
        app = std::make_unique<state::AppState>(ports);
        chatTester = std::make_unique<QAbstractItemModelTester>(
            app->chatList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        msgTester = std::make_unique<QAbstractItemModelTester>(
            app->history()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        state::ChatListOrder *order = app->order();
        for (QAbstractItemModel *proxy : {static_cast<QAbstractItemModel *>(order->visibleModel()),
                 static_cast<QAbstractItemModel *>(order->folderModel()),
                 static_cast<QAbstractItemModel *>(order->archivedModel())})
            proxyTesters.push_back(std::make_unique<QAbstractItemModelTester>(
                proxy, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }

    void TearDown() override
    {
        chatTester.reset();
        msgTester.reset();
        proxyTesters.clear();
        app.reset();
    }

    static model::Chat chat(const QString &id, const QString &peer = {}, bool group = false)
    {
        model::Chat c;
        c.id = id;
        c.name = QStringLiteral("Chat ") + id;
        c.peerId = peer;
        c.group = group;
        return c;
    }

    static model::Message message(const QString &id, qint64 seq, const QString &text = QStringLiteral("hi"),
        const QString &senderId = QStringLiteral("u2"))
    {
        model::Message m;
        m.id = id;
        m.seq = seq;
        m.text = text;
        m.senderId = senderId;
        // Time follows the sequence number: seq 3 gives 1700000003, so a higher seq is also later.
        m.timeUnix = 1'700'000'000 + seq;
        return m;
    }

    void loadChats(std::vector<model::Chat> chats)
    {
        backend.chats = std::move(chats);
        // The task is held while the event loop runs, so that work queued by the load gets its
        // turn before the test goes on.
        auto task = app->chatList()->loadFromServer();
        QCoreApplication::processEvents();
    }

    void open(const QString &chatId)
    {
        app->nav()->openChat(chatId);
        QCoreApplication::processEvents();
    }

    // Gives 0 both for a chat that has no list and for one whose list is empty.
    int rowCountOf(const QString &chatId) const
    {
        const auto *list = app->history()->list(chatId);
        return list ? int(list->size()) : 0;
    }
};
