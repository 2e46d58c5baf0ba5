#include "localservice/Store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace localservice {

namespace {

void fsyncPath(const std::filesystem::path &path, int flags)
{
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path.string());
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw std::runtime_error("fsync failed for " + path.string());
}

} // namespace

void writeAtomically(const std::filesystem::path &path, const std::string &data)
{
    const std::filesystem::path part = path.string() + ".part";
    {
        std::FILE *f = std::fopen(part.c_str(), "wb");
        if (!f)
            throw std::runtime_error("cannot write " + part.string() + ": " + std::strerror(errno));
        const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size() && std::fflush(f) == 0
            && ::fsync(::fileno(f)) == 0;
        const int error = errno;
        std::fclose(f);
        if (!written) {
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            throw std::runtime_error("cannot write " + part.string() + ": " + std::strerror(error));
        }
    }
    std::error_code error;
    std::filesystem::rename(part, path, error);
    if (error)
        throw std::runtime_error("cannot replace " + path.string() + ": " + error.message());
    fsyncPath(path.parent_path().empty() ? "." : path.parent_path(), O_RDONLY | O_DIRECTORY);
}

Json parseJsonLimited(const std::string &text, int maxDepth)
{
    try {
        return Json::parse(text, [maxDepth](int depth, Json::parse_event_t event, Json &) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
                && depth > maxDepth)
                throw std::runtime_error("nested too deeply");
            return true;
        });
    } catch (const nlohmann::json::exception &e) {
        throw std::runtime_error(e.what());
    }
}

Store::Store(std::filesystem::path folder)
    : m_folder(std::move(folder))
    , m_file(m_folder / "state.json")
{ }

Store::~Store()
{
    close();
}

bool Store::load()
{
    std::ifstream in(m_file, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    m_state = stateFromJson(parseJsonLimited(buffer.str()));
    return true;
}

void Store::start()
{
    m_writer = std::thread([this] { run(); });
}

void Store::close()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

void Store::changed()
{
    m_dirty = true;
    ++m_changes;
    m_wake.notify_all();
}

bool Store::waitSaved(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t wanted = m_changes;
    return m_savedWake.wait_for(lock, timeout, [&] { return m_savedChanges >= wanted; });
}

std::int64_t Store::nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t Store::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Store::run()
{
    auto pause = std::chrono::milliseconds(kCoalesceMs);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_dirty || m_stopping; });
        if (!m_stopping) // gather the changes of a burst into one write
            m_wake.wait_for(lock, pause, [this] { return m_stopping; });
        if (m_dirty) {
            m_dirty = false;
            const std::uint64_t changes = m_changes;
            snapshotLocked();
            lock.unlock(); // serialised and written without the lock
            const auto started = std::chrono::steady_clock::now();
            // A failed write (a full disk, say) is tried again; the last state is never dropped silently,
            // least of all on the way out.
            bool saved = save();
            for (int retry = 0; !saved && retry < 3; ++retry) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                saved = save();
            }
            const auto took
                = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            pause = std::max(std::chrono::milliseconds(kCoalesceMs), 2 * took);
            lock.lock();
            if (saved) {
                m_savedChanges = changes;
                m_savedWake.notify_all();
            } else if (!m_stopping) {
                m_dirty = true;
            }
        }
        if (m_stopping && !m_dirty)
            return;
    }
}

void Store::snapshotLocked()
{
    std::unordered_map<std::string, StoredChat *> saved;
    for (auto &chat : m_saved.chats)
        saved.emplace(chat.id, &chat);
    // Everything but the messages is small and copied whole; the state's own members are briefly
    // moved aside so that no field is left out of the copy.
    std::vector<StoredChat> liveChats = std::move(m_state.chats);
    State next = m_state;
    m_state.chats = std::move(liveChats);
    next.chats.reserve(m_state.chats.size());
    for (auto &live : m_state.chats) {
        std::vector<StoredMessage> liveMessages = std::move(live.messages);
        StoredChat copy = live;
        live.messages = std::move(liveMessages);
        const auto old = saved.find(live.id);
        if (old != saved.end() && old->second->rewrites == live.rewrites
            && old->second->messages.size() <= live.messages.size()) {
            // Only appended since the last save: copy the new tail.
            copy.messages = std::move(old->second->messages);
            copy.messages.insert(
                copy.messages.end(), live.messages.begin() + std::ptrdiff_t(copy.messages.size()), live.messages.end());
        } else {
            copy.messages = live.messages;
        }
        next.chats.push_back(std::move(copy));
    }
    m_saved = std::move(next);
}

bool Store::save()
{
    try {
        writeAtomically(m_file, toJson(m_saved).dump());
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "[localservice] saving the state failed: %s\n", e.what());
        return false;
    }
}

} // namespace localservice
