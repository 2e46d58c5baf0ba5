// The service's state file: what a save writes comes back after a restart, including changes made
// between two saves of the same running store; the journal holds every durable commit as it was.
#include "localservice/Store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using localservice::State;
using localservice::Store;
using localservice::StoredChat;
using localservice::StoredMessage;

// The sender is the same for all messages made here, so tests tell them apart by id, seq and text.
StoredMessage message(const std::string &id, std::int64_t seq, const std::string &text)
{
    StoredMessage m;
    m.id = id;
    m.seq = seq;
    m.senderId = "u1";
    m.text = text;
    return m;
}

// Numbers the messages from 1 and leaves nextSeq at the first free number: chat("a", 3) holds a-m1
// to a-m3 and has nextSeq 4, while a chat made with 0 messages starts at 1.
StoredChat chat(const std::string &id, int messages)
{
    StoredChat c;
    c.id = id;
    c.kind = "group";
    for (int i = 1; i <= messages; ++i)
        c.messages.push_back(message(id + "-m" + std::to_string(i), i, "text " + std::to_string(i)));
    c.nextSeq = messages + 1;
    return c;
}

// Flattens a history into strings that compare in one step and read well in a failure, such as
// "b-m2=text 2+👍". Of the reactions, just the first one's emoji is shown.
std::vector<std::string> texts(const StoredChat &c)
{
    std::vector<std::string> out;
    for (const auto &m : c.messages)
        out.push_back(m.id + "=" + m.text + (m.reactions.empty() ? "" : "+" + m.reactions[0].emoji));
    return out;
}

TEST(LocalServiceStore, ChangesBetweenSavesSurviveARestart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = dir.path().toStdString();
    {
        Store store(folder);
        EXPECT_FALSE(store.load());
        store.start();
        {
            // The state is shared with the store's writer, so it is changed, and changed() is
            // called, with the mutex held.
            const std::lock_guard lock(store.mutex());
            store.state().chats = {chat("a", 3), chat("b", 2), chat("c", 1)};
            store.changed();
        }
        // Without this wait both batches of changes could end up in one save, and nothing would
        // test what a later save does with chats that an earlier one has already written.
        ASSERT_TRUE(store.waitSaved(std::chrono::seconds(10)));
        {
            const std::lock_guard lock(store.mutex());
            State &state = store.state();
            // a: appended only; b: edited, reacted and appended; c: deleted and appended (same count).
            state.chats[0].messages.push_back(message("a-m4", 4, "new in a"));
            state.chats[0].members.push_back(localservice::Member::of("u2", "member"));
            state.chats[1].messages[0].text = "edited";
            state.chats[1].messages[1].reactions.push_back({"👍", {"u1"}});
            // An append shows by the history's length, but an edit or a reaction does not. Raising
            // rewrites marks that messages already saved are no longer as they were.
            ++state.chats[1].rewrites;
            state.chats[1].messages.push_back(message("b-m3", 3, "new in b"));
            // One message is cleared and one added, so the length is 1 before and after. The
            // raised rewrites is what sets this apart from an untouched chat.
            state.chats[2].messages.clear();
            ++state.chats[2].rewrites;
            state.chats[2].messages.push_back(message("c-m2", 2, "new in c"));
            state.chats.push_back(chat("d", 1));
            store.changed();
        }
        // There is no waitSaved for the second batch, so close() has to bring it to disk before
        // the folder is opened again.
        store.close();
    }
    Store reopened(folder);
    ASSERT_TRUE(reopened.load());
    const auto &chats = reopened.state().chats;
    ASSERT_EQ(chats.size(), 4u);
    EXPECT_EQ(
        texts(chats[0]), (std::vector<std::string>{"a-m1=text 1", "a-m2=text 2", "a-m3=text 3", "a-m4=new in a"}));
    EXPECT_EQ(chats[0].members.size(), 1u);
    EXPECT_EQ(texts(chats[1]), (std::vector<std::string>{"b-m1=edited", "b-m2=text 2+👍", "b-m3=new in b"}));
    EXPECT_EQ(texts(chats[2]), (std::vector<std::string>{"c-m2=new in c"}));
    EXPECT_EQ(texts(chats[3]), (std::vector<std::string>{"d-m1=text 1"}));
}

// What a crash at this moment leaves on disk: the journal is copied before the state file, so a fold
// in between only makes the state file newer, which the journal's record numbers allow for.
void copyAsCrashed(const std::filesystem::path &from, const std::filesystem::path &to)
{
    std::filesystem::create_directories(to);
    for (const char *name : {"state.journal", "state.json"}) {
        // Either file may not exist yet at the moment of the copy. copy_file fails on a target
        // that is already there, so each image needs a folder of its own.
        if (std::filesystem::exists(from / name))
            std::filesystem::copy_file(from / name, to / name);
    }
}

// The store's folder inside a scratch folder, made.
std::filesystem::path liveFolder(const QTemporaryDir &dir)
{
    // The store gets a subfolder so that the crash images can lie beside it, under
    // folder.parent_path(), and go away together with the scratch folder.
    const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "live";
    std::filesystem::create_directories(folder);
    return folder;
}

// Comparing this text compares all that toJson writes, without listing fields. For a store that is
// running, the caller holds the mutex.
std::string dumpedState(const State &state)
{
    return localservice::toJson(state).dump();
}

// A store new to its folder, holding these chats, its writer started.
void startWith(Store &store, std::vector<StoredChat> chats)
{
    // False means there was nothing to load. The chats are put in place before the writer starts,
    // so its first work already covers them.
    EXPECT_FALSE(store.load());
    {
        const std::lock_guard lock(store.mutex());
        store.state().chats = std::move(chats);
        store.changed();
    }
    store.start();
}

// Makes one change at a time, waits until its commit is durable, and copies the folder as a crash
// would leave it. Afterwards each copy is loaded and its whole state compared with the dump taken
// at that commit, so a change the commit failed to find shows up under its name.
TEST(LocalServiceStore, EveryDurableCommitComesBackAsItWasAfterACrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = liveFolder(dir);
    Store store(folder);
    EXPECT_FALSE(store.load());
    {
        const std::lock_guard lock(store.mutex());
        State &state = store.state();
        for (const char *id : {"u1", "u2"}) {
            localservice::Account account;
            account.id = id;
            account.name = std::string("name ") + id;
            state.accounts.push_back(account);
            localservice::Session session;
            session.id = std::string("s-") + id;
            session.userId = id;
            state.sessions.push_back(session);
        }
        state.chats = {chat("a", 3), chat("b", 2)};
        state.chats[0].members = {localservice::Member::of("u1", "owner"), localservice::Member::of("u2", "member")};
        localservice::StoredGuild guild;
        guild.id = "g1";
        guild.roles.push_back({});
        guild.roles[0].id = "g1";
        state.guilds.push_back(guild);
        store.changed();
    }
    store.start();

    // Each touches what a call changes, without saying what: the commit has to find it.
    using Change = std::function<void(State &)>;
    // The changes run in this order on one state and build on each other, with indexes that count
    // on the earlier ones. Moving, adding or removing an entry can therefore shift what a later
    // one touches.
    const std::pair<const char *, Change> changes[] = {
        {"account renamed", [](State &s) { s.accounts[0].name = "renamed"; }},
        {"settings and blocks",
            [](State &s) {
                s.accounts[1].settingsJson = R"({"theme":"dark"})";
                s.accounts[1].blocked.push_back("u1");
            }},
        {"session seen", [](State &s) { s.sessions[0].lastSeen = 1234; }},
        {"session ended", [](State &s) { s.sessions.erase(s.sessions.begin()); }},
        {"challenge added",
            [](State &s) {
                s.challenges.push_back({"c1", "email", "u2", "123456", 99, 0});
            }},
        {"draft, read position and pin",
            [](State &s) {
                s.chats[0].members[1].draft = "черновик";
                s.chats[0].members[1].readSeq = 2;
                s.chats[0].members[0].pin = true;
            }},
        {"member added and chat renamed",
            [](State &s) {
                s.chats[1].members.push_back(localservice::Member::of("u2", "member"));
                s.chats[1].name = "новое имя";
            }},
        {"messages appended",
            [](State &s) {
                // chat("a", 3) left nextSeq at 4, so these two messages take 4 and 5, and nextSeq
                // moves on to 6 by hand.
                s.chats[0].messages.push_back(message("a-m4", 4, "four"));
                s.chats[0].messages.push_back(message("a-m5", 5, "five"));
                s.chats[0].nextSeq = 6;
            }},
        {"message edited",
            [](State &s) {
                s.chats[0].messages[0].text = "edited";
                // rewrote() names the message that changed, unlike a bare ++rewrites, which says
                // no more than that the history is different.
                s.chats[0].rewrote("a-m1");
            }},
        {"message reacted and another deleted",
            [](State &s) {
                s.chats[0].messages[1].reactions.push_back({"👍", {"u2"}});
                s.chats[0].rewrote("a-m2");
                // Index 2 is a-m3, so a-m1, a-m2, a-m4 and a-m5 remain. The id passed to rewrote()
                // then belongs to a message that is gone, which the commit has to record as a
                // deletion.
                s.chats[0].messages.erase(s.chats[0].messages.begin() + 2);
                s.chats[0].rewrote("a-m3");
            }},
        {"history rewritten without naming a message",
            [](State &s) {
                s.chats[1].messages.clear();
                // No id is given here, so the commit cannot go by named messages and has to
                // account for the whole history, which is now empty.
                ++s.chats[1].rewrites;
            }},
        {"chat added and another removed",
            [](State &s) {
                s.chats.push_back(chat("c", 2));
                // The chats are a, b and c at this point, and index 1 is b. The list has two
                // entries before and after, so its length does not give the change away.
                s.chats.erase(s.chats.begin() + 1);
            }},
        {"guild role changed", [](State &s) { s.guilds[0].roles[0].perms = 7; }},
        {"staff case",
            [](State &s) {
                s.cases.push_back({});
                s.cases[0].id = "k1";
                s.cases[0].reporterIds = {"u1"};
            }},
        {"vault entry",
            [](State &s) {
                s.vaults.push_back({"u1", "identity", {{"a-m1", "sealed"}}});
                // Vault entries have a change counter of their own, which is raised along with the
                // entry.
                ++s.vaultChanges;
            }},
        {"ids handed out", [](State &s) { s.newId("m"); }},
    };
    std::vector<std::string> expected;
    int step = 0;
    for (const auto &[name, change] : changes) {
        std::uint64_t seq = 0;
        {
            // One lock spans the change, the commit and the dump, so the expected text is exactly
            // the state that the number seq stands for.
            const std::lock_guard lock(store.mutex());
            change(store.state());
            store.changed();
            seq = store.commitLocked();
            expected.push_back(dumpedState(store.state()));
        }
        // Until this returns, the record may not be on disk yet, and a copy made now could rightly
        // lack the change.
        ASSERT_TRUE(store.waitDurable(seq, std::chrono::seconds(10))) << name;
        copyAsCrashed(folder, folder.parent_path() / std::to_string(step++));
    }
    step = 0;
    for (const auto &[name, change] : changes) {
        // Image k was copied after change k and before change k + 1 was made, so it must match
        // expected[k] and hold nothing later.
        Store image(folder.parent_path() / std::to_string(step));
        ASSERT_TRUE(image.load()) << name;
        EXPECT_EQ(dumpedState(image.state()), expected[std::size_t(step)]) << name;
        ++step;
    }
    store.close();
}

// Calls from many threads run in groups under one commit, some waited for and some queued (even threads
// wait, odd ones queue all theirs at once): each change comes back once, in each thread's order, only a call
// that changed something is told its change is recorded, and a call that throws gets its own exception while
// the others of its group still commit.
TEST(LocalServiceStore, GroupedCallsCommitEachChangeOnceAndAnswerEachCallItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = liveFolder(dir);
    Store store(folder);
    startWith(store, {chat("a", 0)});

    constexpr int kThreads = 8;
    constexpr int kCalls = 200;
    enum class Kind { Append, ReadOnly, Throws };
    const auto kindOf = [](int call) {
        // The test for Throws comes first and wins where both match: call 31 gives 31 % 7 == 3 and
        // 31 % 5 == 1, and throws. Call 0 appends, call 1 only reads and call 3 throws.
        return call % 7 == 3 ? Kind::Throws : call % 5 == 1 ? Kind::ReadOnly : Kind::Append;
    };
    // Sized in full beforehand, so each call writes a slot of its own without a lock. Slots of
    // throwing calls stay 0 and are skipped when the order is checked.
    std::vector<std::vector<std::uint64_t>> seqs(kThreads, std::vector<std::uint64_t>(kCalls));
    std::vector<std::string> faults;
    std::mutex faultsMutex;
    std::condition_variable allDone;
    int done = 0;
    // Takes faultsMutex itself, so it must not be called with that mutex held; check() reports its
    // faults before it locks. Faults are gathered here and compared once at the end instead of
    // being asserted on many threads.
    const auto fault = [&](std::string what) {
        const std::lock_guard lock(faultsMutex);
        faults.push_back(std::move(what));
    };
    // Takes no lock and changes nextSeq with a plain increment, so it depends on the store running
    // the calls one at a time. It throws before touching the state, with its id as the text, so
    // that check() can tell its own exception from another call's.
    const auto work = [&](const std::string &id, Kind kind) {
        if (kind == Kind::Throws)
            throw std::runtime_error(id);
        if (kind == Kind::Append) {
            StoredChat &c = store.state().chats[0];
            c.messages.push_back(message(id, c.nextSeq++, id));
            store.changed();
        }
    };
    const auto check = [&](int t, int i, Store::CallCommit commit, std::exception_ptr error) {
        const std::string id = "t" + std::to_string(t) + "-" + std::to_string(i);
        const Kind kind = kindOf(i);
        try {
            if (error)
                std::rethrow_exception(error);
            if (kind == Kind::Throws)
                fault(id + " did not throw");
            // A call that only reads may share a group with calls that append, yet its own answer
            // must say that nothing was recorded for it.
            if (commit.recorded != (kind == Kind::Append))
                fault(id + (commit.recorded ? " recorded without a change" : " not recorded"));
            seqs[std::size_t(t)][std::size_t(i)] = commit.seq;
        } catch (const std::runtime_error &e) {
            if (kind != Kind::Throws || e.what() != id)
                fault(id + " got " + e.what());
        }
        // This lock also makes the slot written above visible to the main thread, which reads seqs
        // after seeing the full count under the same mutex.
        const std::lock_guard lock(faultsMutex);
        ++done;
        allDone.notify_all();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                const std::string id = "t" + std::to_string(t) + "-" + std::to_string(i);
                const Kind kind = kindOf(i);
                if (t % 2 == 1) {
                    // The queued call can run after this loop step is over, so id, kind, t and i
                    // are copied into the lambdas. The waited call further down can capture by
                    // reference, because runCommitted returns after the work has run.
                    store.runCommittedAsync([&work, id, kind] { work(id, kind); },
                        [&check, t, i](
                            Store::CallCommit commit, std::exception_ptr error) { check(t, i, commit, error); });
                    continue;
                }
                Store::CallCommit commit;
                std::exception_ptr error;
                try {
                    commit = store.runCommitted([&] { work(id, kind); });
                } catch (...) {
                    error = std::current_exception();
                }
                check(t, i, commit, error);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    {
        std::unique_lock lock(faultsMutex);
        // Joining the threads proves just that the odd ones have queued their calls; the answers
        // may still be on their way. All 8 * 200 = 1600 calls have to report before the results
        // are read.
        allDone.wait(lock, [&] { return done == kThreads * kCalls; });
    }
    std::uint64_t newest = 0;
    for (int t = 0; t < kThreads; ++t) {
        std::uint64_t before = 0;
        for (int i = 0; i < kCalls; ++i) {
            const std::uint64_t seq = seqs[std::size_t(t)][std::size_t(i)];
            if (kindOf(i) == Kind::Throws)
                continue;
            // Equal numbers are fine, since calls of one group share a commit. A smaller one would
            // mean that a later call of the thread was committed first.
            if (seq < before)
                fault("t" + std::to_string(t) + "-" + std::to_string(i)
                    + " committed before an earlier call of its thread");
            before = seq;
        }
        newest = std::max(newest, before);
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
    // The highest number any call was given covers the earlier ones too, so the copy made next
    // must hold every append.
    ASSERT_TRUE(store.waitDurable(newest, std::chrono::seconds(10)));
    copyAsCrashed(folder, folder.parent_path() / "crashed");
    store.close();

    Store image(folder.parent_path() / "crashed");
    ASSERT_TRUE(image.load());
    std::vector<std::vector<std::string>> byThread(kThreads);
    for (const StoredMessage &m : image.state().chats.at(0).messages)
        byThread.at(std::size_t(std::stoi(m.id.substr(1)))).push_back(m.id);
    for (int t = 0; t < kThreads; ++t) {
        std::vector<std::string> expected;
        for (int i = 0; i < kCalls; ++i) {
            if (kindOf(i) == Kind::Append)
                expected.push_back("t" + std::to_string(t) + "-" + std::to_string(i));
        }
        // Equality in order rules out a lost, doubled or swapped message as well as one from a
        // call that only read or threw.
        EXPECT_EQ(byThread[std::size_t(t)], expected) << "thread " << t;
    }
}

// A waited call that leads a group returns once its group is done, though calls nobody waits for keep coming
// after it: those go on without it.
TEST(LocalServiceStore, AWaitedCallReturnsWhileUnwaitedCallsKeepComing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Store store(liveFolder(dir));
    startWith(store, {chat("a", 0)});

    std::atomic<bool> stop = false;
    std::atomic<int> ran = 0;
    std::mutex endMutex;
    std::condition_variable ended;
    bool chainEnded = false;
    // Each unwaited call queues the next while it runs, so one is always waiting when a group ends.
    std::function<void()> next = [&] {
        // Once stop is set, the call reports the end of the chain instead of queueing another one,
        // so nothing refers to these local variables afterwards.
        ++ran;
        if (stop) {
            const std::lock_guard lock(endMutex);
            chainEnded = true;
            ended.notify_all();
            return;
        }
        store.runCommittedAsync(next, [](Store::CallCommit, std::exception_ptr) {});
    };
    std::promise<void> returned;
    std::thread caller([&] {
        // The first link is queued from inside the waited call, so there is already an unwaited
        // call behind it when its group ends.
        store.runCommitted([&] { store.runCommittedAsync(next, [](Store::CallCommit, std::exception_ptr) {}); });
        returned.set_value();
    });
    // Waiting on a future with a time limit, rather than joining at once, turns a caller that is
    // stuck into a failed expectation. stop is set whatever the outcome, which ends the chain and
    // lets the join below finish.
    const bool back = returned.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    stop = true;
    {
        std::unique_lock lock(endMutex);
        ended.wait(lock, [&] { return chainEnded; });
    }
    caller.join();
    EXPECT_TRUE(back) << "the caller was still running other calls after " << ran << " of them";
    EXPECT_GT(ran.load(), 0);
}

// The writer copies new messages between folds while calls go on appending, editing and making chats: a
// fold's "state.json" alone holds the state as it is, every message once and in order.
TEST(LocalServiceStore, AFoldAmidAppendsHoldsTheLiveStateAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = liveFolder(dir);
    Store store(folder);
    startWith(store, {chat("a", 3)});
    // Makes sure a first fold holds a-m1 to a-m3 before the loop, so the edit in round 30 hits a
    // message that was already written.
    ASSERT_TRUE(store.waitSaved(std::chrono::seconds(10)));
    for (int i = 0; i < 60; ++i) {
        const Store::CallCommit commit = store.runCommitted([&] {
            State &state = store.state();
            StoredChat &a = state.chats[0];
            a.messages.push_back(message("a-n" + std::to_string(i), a.nextSeq++, "more"));
            if (i == 15)
                state.chats.push_back(chat("e", 5)); // new since the fold, with a history of its own
            if (i == 30) {
                a.messages[1].text = "edited after it was copied";
                a.rewrote(a.messages[1].id);
            }
            // Rounds 18, 21 and so on to 57 add 14 messages to e. Round 30 is one of them, so a
            // single commit there holds an edit in one chat and appends in both.
            if (i > 15 && i % 3 == 0) {
                StoredChat &e = state.chats[1];
                e.messages.push_back(message("e-n" + std::to_string(i), e.nextSeq++, "more in e"));
            }
            store.changed();
        });
        // Waiting in each round keeps the commits apart, so the writer meets the appends one after
        // another instead of as one batch.
        ASSERT_TRUE(store.waitDurable(commit.seq, std::chrono::seconds(10)));
    }
    ASSERT_TRUE(store.waitSaved(std::chrono::seconds(10)));
    std::string live;
    {
        const std::lock_guard lock(store.mutex());
        live = dumpedState(store.state());
    }
    const std::filesystem::path alone = folder.parent_path() / "alone";
    std::filesystem::create_directories(alone);
    // The journal is left out on purpose: whatever the fold missed cannot be made up from it when
    // the image loads. The copy is made before close(), so it shows what waitSaved alone
    // guarantees.
    std::filesystem::copy_file(folder / "state.json", alone / "state.json");
    store.close();

    Store image(alone);
    ASSERT_TRUE(image.load());
    EXPECT_EQ(dumpedState(image.state()), live);
    ASSERT_EQ(image.state().chats.size(), 2u);
    // The 3 messages from the start and one from each of the 60 rounds.
    EXPECT_EQ(image.state().chats[0].messages.size(), 63u);
}

} // namespace
