#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace localservice {

// The append-only log beside "state.json": one line per committed change, `{"s":<seq>,"ops":[...]}`.
// Its writer thread commits in groups: it takes every record queued while the last fdatasync ran, writes
// them and makes them durable with one fdatasync, and goes straight on to the next group. What waited
// for those records (answers, envelopes) runs on a thread of its own, without the journal's lock, so a
// slow answer or stream never holds the next sync. Once "state.json" holds every record up to a sequence
// number (`folded`), those records leave the file (in a rewrite once they add up, so the writer seldom
// stops for it).
class Journal
{
public:
    // One record read back: its sequence number and its operations.
    struct Record
    {
        std::uint64_t seq = 0;
        nlohmann::ordered_json ops;
    };

    explicit Journal(std::filesystem::path file);
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // The records of `file` after `afterSeq`, in order. A last line cut short (the beginning of a record the
    // process did not finish writing) was never acknowledged and is left out; any other damage throws
    // std::runtime_error naming the file.
    static std::vector<Record> read(const std::filesystem::path &file, std::uint64_t afterSeq);

    // Starts empty (everything before is in "state.json") and starts the writer thread; throws
    // std::runtime_error when the file cannot be opened.
    void open(std::uint64_t lastSeq);
    // Writes what is queued and stops the thread; the file keeps what is not folded.
    void close();

    // Queues the record of commit `seq` (commits arrive in order).
    void append(std::uint64_t seq, std::string line);
    // Runs `done(true)` once every record up to `seq` is durable (at once when it already is), or
    // `done(false)` when writing them failed; on the completion thread unless it ran at once.
    void whenDurable(std::uint64_t seq, std::function<void(bool)> done);
    // Runs `actions` on the completion thread after every record up to `seq` is durable (or failed), in
    // the order they were handed in, before any actions handed in later and before the answers of the
    // same records.
    void inOrderAfter(std::uint64_t seq, std::vector<std::function<void()>> actions);
    // Waits until every record up to `seq` is durable; false after `timeout` or a failed write.
    bool waitDurable(std::uint64_t seq, std::chrono::milliseconds timeout);
    // "state.json" now holds every change up to `seq`.
    void folded(std::uint64_t seq);

    const std::filesystem::path &file() const { return m_file; }

private:
    struct Waiter
    {
        std::uint64_t seq;
        std::function<void(bool)> done;
    };
    struct Ordered
    {
        std::uint64_t seq;
        std::vector<std::function<void()>> actions;
    };
    // What one settled group lets go, for the completion thread.
    struct Settled
    {
        std::vector<std::function<void()>> actions;
        std::vector<Waiter> waiters;
        bool durable = true;
    };

    void run();
    void complete();
    bool writeOut(const std::string &bytes);
    void compact(std::uint64_t foldedSeq);
    // Settles everything up to `seq` and hands what waited for it to the completion thread (lock held).
    void settleLocked(std::uint64_t seq, bool durable);

    std::filesystem::path m_file;
    int m_fd = -1;
    std::uint64_t m_size = 0; // bytes of whole records in the file

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_settled;
    std::deque<std::pair<std::uint64_t, std::string>> m_queue; // not written yet
    std::deque<std::pair<std::uint64_t, std::string>> m_written; // in the file, not folded
    std::deque<Waiter> m_waiters;
    std::deque<Ordered> m_ordered;
    std::deque<Settled> m_settledQueue; // for the completion thread, in order
    std::condition_variable m_completeWake;
    std::uint64_t m_durableSeq = 0;
    std::uint64_t m_failedSeq = 0; // the highest record whose write failed for good (its waiters were told)
    std::uint64_t m_foldedSeq = 0;
    std::uint64_t m_compactedSeq = 0;
    bool m_stopping = false;
    bool m_writerDone = false;
    bool m_open = false;
    std::thread m_thread;
    std::thread m_completer;
};

} // namespace localservice
