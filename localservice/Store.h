#pragma once

#include "localservice/State.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace localservice {

// The service's state in memory and its JSON file "state.json" in the data folder. Every change
// marks the state dirty; a writer thread saves it at most every `kCoalesceMs` (longer while saves
// take long, so a big state does not keep a core busy), atomically (".part", fsync, rename, fsync of
// the folder), and once more when the store closes. The writer keeps its own copy and brings it up
// to date under the lock with only what changed, so requests never wait for the whole history.
class Store
{
public:
    static constexpr int kCoalesceMs = 100;

    explicit Store(std::filesystem::path folder);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Reads the file; false (and no state) when there is none. Throws std::runtime_error with the
    // reason when the file is there but unreadable, so a broken store is never overwritten.
    bool load();
    // Starts the writer thread.
    void start();
    // Saves what is pending and stops the writer.
    void close();

    // The lock every reader and writer of `state` holds.
    std::mutex &mutex() { return m_mutex; }
    State &state() { return m_state; }
    // Marks the state changed (call with the lock held).
    void changed();
    // Waits until every change marked so far is on disk; false when `timeout` passed first.
    bool waitSaved(std::chrono::milliseconds timeout);

    const std::filesystem::path &file() const { return m_file; }

    static std::int64_t nowSeconds();
    static std::int64_t nowMs();

private:
    void run();
    void snapshotLocked();
    bool save();

    std::filesystem::path m_folder;
    std::filesystem::path m_file;
    std::mutex m_mutex;
    State m_state;
    State m_saved; // the writer's copy
    std::condition_variable m_wake;
    std::condition_variable m_savedWake;
    std::uint64_t m_changes = 0;
    std::uint64_t m_savedChanges = 0;
    bool m_dirty = false;
    bool m_stopping = false;
    std::thread m_writer;
};

// Writes `data` to `path` so that readers see the old or the new content, never a mix.
// Throws std::runtime_error with the reason.
void writeAtomically(const std::filesystem::path &path, const std::string &data);

// Parses outside JSON with a nesting limit; throws std::runtime_error on bad input.
Json parseJsonLimited(const std::string &text, int maxDepth = 64);

} // namespace localservice
