#pragma once

#include "localservice/Journal.h"
#include "localservice/State.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace localservice {

// The service's state in memory, its JSON file "state.json" and the journal "state.journal" in the data
// folder. A call that changed the state commits before it answers: what changed since the last commit
// becomes one journal record, and the call answers once the record is on disk (`whenDurable`), so a
// killed process loses nothing it acknowledged. A writer thread folds the state into "state.json" once
// changes rest for `kFoldMs`, or, while they keep coming, once the journal has grown as large as the last
// "state.json" (at least `kFoldJournalBytes`): a fold rewrites the whole state, the journal only what
// changed, so a busy service does not spend its disk on folds. It folds once more when the store closes,
// atomically (".part", fsync, rename, fsync of the folder); the journal then drops the folded records. The
// writer keeps its own copy and brings it up to date under the lock with only what changed, so calls never
// wait for the whole history: between folds it copies new messages in small steps (`kCatchUpMs`), so the
// fold itself copies only those of the last step.
class Store
{
public:
    static constexpr int kFoldMs = 1000;
    static constexpr std::uint64_t kFoldJournalBytes = 8 << 20;
    static constexpr int kCatchUpMs = 20;
    static constexpr std::size_t kCatchUpMessages = 2000; // copied at most per step under the lock

    explicit Store(std::filesystem::path folder);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Reads "state.json" and the journal records after it; false (and no state) when there is none.
    // Throws std::runtime_error with the reason when a file is there but unreadable, so a broken store is
    // never overwritten.
    bool load();
    // Removes the files (a fresh start).
    void removeFiles();
    // Saves the state as it is when anything is not in "state.json" yet, opens the journal and starts
    // the writer thread. Throws std::runtime_error when that save fails.
    void start();
    // Saves what is pending and stops the writer and the journal.
    void close();

    // The lock every reader and writer of `state` holds.
    std::mutex &mutex() { return m_mutex; }
    State &state() { return m_state; }
    // Marks the state changed (call with the lock held).
    void changed();
    // Records what changed since the last commit as one journal record (lock held). Gives the number a
    // caller waits for before answering (its own record, or the newest one it may have seen) and sets
    // `recorded` when this commit wrote one.
    std::uint64_t commitLocked(bool *recorded = nullptr);
    // Runs `action` after the next commit is durable, in the order of these calls (lock held).
    void afterCommitLocked(std::function<void()> action);

    // What a call's commit gave: the record its answer waits for, and whether its own change is in it.
    struct CallCommit
    {
        std::uint64_t seq = 0;
        bool recorded = false;
    };
    // Runs `work` with the lock held and commits; the caller must not hold the lock. Calls that come while one
    // runs wait in line, and the thread whose turn it is runs all of them in order under one taking of the lock
    // with one commit: what changed is looked for once per group instead of once per call, which had the lock
    // held most of the time under many senders. Each call still waits for its own change and every one before
    // it. An exception of `work` (or of the commit) is thrown here, on the caller's thread; the others run on.
    template <typename Work> CallCommit runCommitted(Work &&work)
    {
        return runCommitted([](void *w) { (*static_cast<std::remove_reference_t<Work> *>(w))(); }, &work);
    }
    // The same without waiting, for a caller that must not block (a gRPC thread): `work` runs on the thread
    // that runs its group (this one when none runs), and `done` after that group's commit, without the
    // lock, with the exception of `work` or of the commit if there was one.
    using CallDone = std::function<void(CallCommit, std::exception_ptr)>;
    void runCommittedAsync(std::function<void()> work, CallDone done);
    // Runs `done(true)` once commit `seq` is durable, `done(false)` when writing it failed.
    void whenDurable(std::uint64_t seq, std::function<void(bool)> done);
    bool waitDurable(std::uint64_t seq, std::chrono::milliseconds timeout);
    // Waits until every change marked so far is in "state.json"; false when `timeout` passed first.
    bool waitSaved(std::chrono::milliseconds timeout);

    const std::filesystem::path &file() const { return m_file; }
    const std::filesystem::path &journalFile() const { return m_journal.file(); }

    static std::int64_t nowSeconds();
    static std::int64_t nowMs();

private:
    // What the journal last recorded of each record, to find what changed: copies compared field by
    // field, so a commit turns only the records that changed into JSON. `pass` marks the entries seen by
    // the latest look; the others are gone from the state.
    template <typename T> struct Copies
    {
        struct Entry
        {
            T copy;
            std::uint64_t pass = 0;
        };
        std::unordered_map<std::string, Entry> entries;
        std::uint64_t pass = 0;
    };
    struct ChatShadow
    {
        StoredChat head; // the chat without messages
        std::int64_t lastSeq = 0;
        std::uint64_t pass = 0;
    };
    struct Shadow
    {
        Copies<Account> accounts;
        Copies<Session> sessions;
        Copies<Challenge> challenges;
        Copies<Vault> vaults;
        std::uint64_t vaultChanges = 0;
        Copies<StaffCase> cases;
        Copies<StaffAct> staffActs;
        Copies<StaffGrant> staffGrants;
        Copies<StoredGuild> guilds;
        std::unordered_map<std::string, ChatShadow> chats;
        std::uint64_t chatPass = 0;
        std::int64_t nextId = 0;
    };

    struct Call;
    CallCommit runCommitted(void (*work)(void *), void *arg);
    void runCalls();
    // One group; true when the next group has no thread of its own waiting to run it.
    bool runGroup();
    void run();
    // Waits `pause` (or until the store closes) while copying what is appended meanwhile into the writer's copy.
    void waitCatchingUp(std::unique_lock<std::mutex> &lock, std::chrono::milliseconds pause);
    void catchUpLocked(std::unique_lock<std::mutex> &lock);
    void snapshotLocked();
    bool save();
    Json diffLocked(bool record);

    std::filesystem::path m_folder;
    std::filesystem::path m_file;
    Journal m_journal;
    std::mutex m_mutex;
    State m_state;
    State m_saved; // the writer's copy
    std::uint64_t m_savedSeq = 0; // the last journal record m_saved holds
    Shadow m_shadow;
    std::uint64_t m_journalSeq = 0;
    std::uint64_t m_unfoldedBytes = 0; // journal bytes since the copy the writer folds last took
    std::uint64_t m_stateBytes = 0; // the size of the last "state.json" (the writer's)
    bool m_unjournaled = false;
    bool m_replayed = false; // load() took records from the journal
    std::vector<std::function<void()>> m_afterCommit;
    std::condition_variable m_wake;
    std::condition_variable m_savedWake;
    std::uint64_t m_changes = 0;
    std::uint64_t m_savedChanges = 0;
    bool m_dirty = false;
    bool m_stopping = false;
    bool m_started = false;
    std::thread m_writer;
    std::mutex m_callsMutex;
    std::vector<Call *> m_calls; // waiting to run, in order
    bool m_callsRunning = false; // a thread runs a group; then the first of m_calls runs the next, or the
                                 // call runner when that one did not wait
    // Runs the groups whose first call nobody waits for: the thread of a call already answered would
    // otherwise go on running other calls for as long as they keep coming.
    void runHandedOver();
    std::condition_variable m_runnerWake;
    bool m_runnerStarted = false;
    bool m_runnerTurn = false;
    bool m_runnerStopping = false;
    std::thread m_callRunner;
};

// Writes `data` to `path` so that readers see the old or the new content, never a mix.
// Throws std::runtime_error with the reason.
void writeAtomically(const std::filesystem::path &path, const std::string &data);

// Parses outside JSON with a nesting limit; throws std::runtime_error on bad input.
Json parseJsonLimited(const std::string &text, int maxDepth = 64);

} // namespace localservice
