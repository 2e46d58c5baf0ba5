#include "localservice/Journal.h"

#include "localservice/Store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace localservice {

namespace {

constexpr int kTries = 3; // a failed write is tried this often before its callers hear of it
constexpr auto kRetryPause = std::chrono::milliseconds(200);
// Folded records are cut out of the file once they fill this much; until then a restart skips them by
// their numbers. Rewriting the rest costs the writer three syncs.
constexpr std::uint64_t kCompactBytes = 4 << 20;

} // namespace

Journal::Journal(std::filesystem::path file)
    : m_file(std::move(file))
{ }

Journal::~Journal()
{
    close();
}

std::vector<Journal::Record> Journal::read(const std::filesystem::path &file, std::uint64_t afterSeq)
{
    std::vector<Record> records;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return records;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::size_t start = 0;
    int number = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        ++number;
        if (end == start)
            continue;
        try {
            Json line = parseJsonLimited(text.substr(start, end - start));
            Record record{line.at("s").get<std::uint64_t>(), std::move(line.at("ops"))};
            if (!record.ops.is_array())
                throw std::runtime_error("ops is not a list");
            if (record.seq > afterSeq)
                records.push_back(std::move(record));
        } catch (const std::exception &e) {
            throw std::runtime_error(
                file.filename().string() + ": record " + std::to_string(number) + " is broken: " + e.what());
        }
    }
    // What follows the last line break is a write cut short when it begins like a record: it was never
    // acknowledged and is left out. Anything else there is damage like a broken line.
    const std::string tail = text.substr(start);
    static const std::string kRecordStart = "{\"s\":";
    if (!tail.empty() && tail.compare(0, kRecordStart.size(), kRecordStart, 0, tail.size()) != 0)
        throw std::runtime_error(file.filename().string() + ": record " + std::to_string(number + 1)
            + " is broken: it is not a record cut short");
    return records;
}

void Journal::open(std::uint64_t lastSeq)
{
    m_fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (m_fd < 0)
        throw std::runtime_error("cannot open " + m_file.string() + ": " + std::strerror(errno));
    // Everything up to `lastSeq` is in "state.json" already.
    if (::ftruncate(m_fd, 0) != 0 || ::fsync(m_fd) != 0)
        throw std::runtime_error("cannot empty " + m_file.string() + ": " + std::strerror(errno));
    m_size = 0;
    {
        const std::lock_guard lock(m_mutex);
        m_durableSeq = lastSeq;
        m_foldedSeq = lastSeq;
        m_compactedSeq = lastSeq;
        m_stopping = false;
        m_writerDone = false;
        m_open = true;
    }
    m_thread = std::thread([this] { run(); });
    m_completer = std::thread([this] { complete(); });
}

void Journal::close()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_open)
            return;
        m_open = false;
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    {
        const std::lock_guard lock(m_mutex);
        m_writerDone = true;
    }
    m_completeWake.notify_all();
    if (m_completer.joinable())
        m_completer.join(); // after everything settled has run
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void Journal::append(std::uint64_t seq, std::string line)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.emplace_back(seq, std::move(line));
    }
    m_wake.notify_all();
}

void Journal::whenDurable(std::uint64_t seq, std::function<void(bool)> done)
{
    bool ready = false;
    bool durable = false;
    {
        const std::lock_guard lock(m_mutex);
        if (seq <= m_durableSeq || seq <= m_failedSeq) {
            ready = true;
            durable = seq <= m_durableSeq;
        } else {
            m_waiters.push_back({seq, std::move(done)});
        }
    }
    if (ready)
        done(durable);
}

void Journal::inOrderAfter(std::uint64_t seq, std::vector<std::function<void()>> actions)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_ordered.empty() || (seq > m_durableSeq && seq > m_failedSeq)) {
            m_ordered.push_back({seq, std::move(actions)});
            return;
        }
        // Settled already: behind whatever settled before, never run here (under the caller's locks).
        m_settledQueue.push_back({std::move(actions), {}, true});
    }
    m_completeWake.notify_one();
}

bool Journal::waitDurable(std::uint64_t seq, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_settled.wait_for(lock, timeout, [&] { return seq <= m_durableSeq || seq <= m_failedSeq; });
    return seq <= m_durableSeq;
}

void Journal::folded(std::uint64_t seq)
{
    {
        const std::lock_guard lock(m_mutex);
        m_foldedSeq = std::max(m_foldedSeq, seq);
    }
    m_wake.notify_all();
}

void Journal::settleLocked(std::uint64_t seq, bool durable)
{
    if (durable)
        m_durableSeq = std::max(m_durableSeq, seq);
    else
        m_failedSeq = std::max(m_failedSeq, seq);
    const std::uint64_t settled = std::max(m_durableSeq, m_failedSeq);
    Settled out;
    out.durable = durable;
    // Taken in order under the lock: nothing handed in later can overtake them.
    while (!m_ordered.empty() && m_ordered.front().seq <= settled) {
        for (auto &action : m_ordered.front().actions)
            out.actions.push_back(std::move(action));
        m_ordered.pop_front();
    }
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (it->seq <= settled) {
            out.waiters.push_back(std::move(*it));
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
    m_settled.notify_all();
    if (out.actions.empty() && out.waiters.empty())
        return;
    m_settledQueue.push_back(std::move(out));
    m_completeWake.notify_one();
}

void Journal::complete()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_completeWake.wait(lock, [&] { return !m_settledQueue.empty() || m_writerDone; });
        if (m_settledQueue.empty())
            return; // the writer is gone and everything it settled has run
        std::deque<Settled> ready;
        ready.swap(m_settledQueue);
        lock.unlock();
        for (Settled &group : ready) {
            for (auto &action : group.actions)
                action();
            for (auto &waiter : group.waiters)
                waiter.done(group.durable);
        }
        lock.lock();
    }
}

bool Journal::writeOut(const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    if (done == bytes.size() && ::fdatasync(m_fd) == 0) {
        m_size += bytes.size();
        return true;
    }
    std::fprintf(stderr, "[localservice] writing the journal failed: %s\n", std::strerror(errno));
    // No half record stays behind to be followed by whole ones.
    if (::ftruncate(m_fd, off_t(m_size)) != 0)
        std::fprintf(stderr, "[localservice] trimming the journal failed: %s\n", std::strerror(errno));
    return false;
}

void Journal::compact(std::uint64_t foldedSeq)
{
    std::uint64_t foldedBytes = 0;
    std::size_t folded = 0;
    for (; folded < m_written.size() && m_written[folded].first <= foldedSeq; ++folded)
        foldedBytes += m_written[folded].second.size();
    if (folded < m_written.size() && foldedBytes < kCompactBytes)
        return; // left for a later fold: the rest would be copied for little gain
    m_written.erase(m_written.begin(), m_written.begin() + std::ptrdiff_t(folded));
    try {
        if (m_written.empty()) {
            if (m_size > 0 && (::ftruncate(m_fd, 0) != 0 || ::fsync(m_fd) != 0))
                throw std::runtime_error(std::strerror(errno));
            m_size = 0;
            return;
        }
        std::string rest;
        for (const auto &[seq, line] : m_written)
            rest += line;
        writeAtomically(m_file, rest);
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error(std::strerror(errno));
        ::close(m_fd);
        m_fd = fd;
        m_size = rest.size();
    } catch (const std::exception &e) {
        // The folded records stay in the file; a restart skips them by their numbers.
        std::fprintf(stderr, "[localservice] shortening the journal failed: %s\n", e.what());
    }
}

void Journal::run()
{
    std::unique_lock lock(m_mutex);
    int failures = 0;
    for (;;) {
        m_wake.wait(lock, [&] { return !m_queue.empty() || m_foldedSeq > m_compactedSeq || m_stopping; });
        if (!m_queue.empty()) {
            std::deque<std::pair<std::uint64_t, std::string>> batch;
            batch.swap(m_queue);
            const std::uint64_t last = batch.back().first;
            lock.unlock();
            std::string bytes;
            for (const auto &[seq, line] : batch)
                bytes += line;
            const bool written = writeOut(bytes);
            lock.lock();
            if (written) {
                failures = 0;
                for (auto &record : batch)
                    m_written.push_back(std::move(record));
                settleLocked(last, true);
                continue; // what queued meanwhile goes under the next sync
            }
            // Tried again in front of anything newer; its callers hear of it after a few tries.
            for (auto it = batch.rbegin(); it != batch.rend(); ++it)
                m_queue.push_front(std::move(*it));
            if (++failures >= kTries) {
                settleLocked(last, false);
                if (m_stopping)
                    return; // the fold in "state.json" is all that can be kept
            }
            lock.unlock();
            std::this_thread::sleep_for(kRetryPause);
            lock.lock();
            continue;
        }
        if (m_foldedSeq > m_compactedSeq) {
            const std::uint64_t foldedSeq = m_foldedSeq;
            lock.unlock();
            compact(foldedSeq);
            lock.lock();
            m_compactedSeq = foldedSeq;
            continue;
        }
        if (m_stopping)
            return;
    }
}

} // namespace localservice
