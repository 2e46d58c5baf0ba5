/*
 * Keeps a State in memory and makes it durable as a full JSON snapshot plus a journal of the
 * operations since. Callers' work runs in groups under the state mutex; after each group the live
 * state is compared with a shadow copy and the differences go to the journal as one numbered
 * record. A writer thread folds the changes into the snapshot from a copy of its own, which it
 * serialises without the lock. Loading replays the journal over the snapshot and has to come
 * before start; close ends both threads before it closes the journal.
 */
#include "localservice/Store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace localservice {

namespace {

// The flags let the same function sync a directory, which has to be opened read-only.
void fsyncPath(const std::filesystem::path &path, int flags)
{
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path.string());
    // The descriptor is closed before the result is looked at, so a failed sync does not leak it.
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw std::runtime_error("fsync failed for " + path.string());
}

} // namespace

// Writes a sibling file and renames it over the target, so that a crash at any point leaves either
// the old content or the new, not a mixture. The sibling is in the same folder because rename
// cannot cross file systems.
void writeAtomically(const std::filesystem::path &path, const std::string &data)
{
    const std::filesystem::path part = path.string() + ".part";
    {
        std::FILE *f = std::fopen(part.c_str(), "wb");
        if (!f)
            throw std::runtime_error("cannot write " + part.string() + ": " + std::strerror(errno));
        // fwrite fills the stdio buffer, fflush passes it to the kernel and fsync to the disk.
        // This has to be finished before the rename, or a power loss could leave the final name
        // with missing content. The chain stops at the first step that fails.
        const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size() && std::fflush(f) == 0
            && ::fsync(::fileno(f)) == 0;
        // Kept at once, since fclose and remove may overwrite errno before the message is built.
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
    // The rename is a change to the directory, so that is synced as well; otherwise the old file
    // could be back after a power loss. A bare name such as "state.json" has an empty parent and
    // stands for ".". If this step throws, the new content is already in place.
    fsyncPath(path.parent_path().empty() ? "." : path.parent_path(), O_RDONLY | O_DIRECTORY);
}

// Both too much depth and malformed text come out as std::runtime_error, so callers need not know
// the parser's exceptions. With maxDepth 2, "[[1]]" passes and "[[[1]]]" throws at its third
// bracket.
Json parseJsonLimited(const std::string &text, int maxDepth)
{
    // The depth is checked by one pass over the text first: the parser's own callback makes reading a big
    // state several times slower.
    int depth = 0;
    // Brackets inside strings do not nest: {"a":"[["} has depth 1.
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string. A backslash at the
            // very end moves i past the size and the loop stops.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                throw std::runtime_error("nested too deeply");
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take the count below zero; the parser rejects such text
            // afterwards.
            --depth;
        }
    }
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception &e) {
        throw std::runtime_error(e.what());
    }
}

namespace {

// Invalid UTF-8 is written as the replacement character instead of throwing, so one bad string
// cannot block a record or a snapshot.
constexpr auto kDump = Json::error_handler_t::replace;

std::string dumped(const Json &json)
{
    // Indent -1 gives a single line, and line breaks within strings are escaped. The journal needs
    // this, as its records end with a newline.
    return json.dump(-1, ' ', false, kDump);
}

// Linear search; the pointer goes into the vector and is invalid once that grows or loses items.
template <typename T> T *byId(std::vector<T> &items, const std::string &id)
{
    const auto it = std::find_if(items.begin(), items.end(), [&](const T &item) { return item.id == id; });
    return it == items.end() ? nullptr : &*it;
}

// Replaces in place and keeps the item's position, so applying the same operation twice still
// leaves one item.
template <typename T> void upsert(std::vector<T> &items, T item)
{
    if (T *old = byId(items, item.id))
        *old = std::move(item);
    else
        items.push_back(std::move(item));
}

// An id that is not in the list is no error.
template <typename T> void dropId(std::vector<T> &items, const std::string &id)
{
    std::erase_if(items, [&](const T &item) { return item.id == id; });
}

// One operation of a journal record, applied to the state read before it.
void apply(State &state, const Json &op)
{
    // The kinds mirror what diffLocked writes: a plain name adds or replaces, a leading "-"
    // removes. at() throws a JSON exception on a missing key, which load turns into an error
    // naming the record.
    const std::string kind = op.at("op").get<std::string>();
    if (kind == "nextId") {
        state.nextId = op.at("v").get<std::int64_t>();
    } else if (kind == "account") {
        upsert(state.accounts, accountFrom(op.at("v")));
    } else if (kind == "-account") {
        dropId(state.accounts, op.at("id").get<std::string>());
    } else if (kind == "session") {
        upsert(state.sessions, sessionFrom(op.at("v")));
    } else if (kind == "-session") {
        dropId(state.sessions, op.at("id").get<std::string>());
    } else if (kind == "challenge") {
        upsert(state.challenges, challengeFrom(op.at("v")));
    } else if (kind == "-challenge") {
        dropId(state.challenges, op.at("id").get<std::string>());
    } else if (kind == "vault") {
        upsert(state.vaults, vaultFrom(op.at("v")));
    } else if (kind == "-vault") {
        dropId(state.vaults, op.at("id").get<std::string>());
    } else if (kind == "case") {
        upsert(state.cases, staffCaseFrom(op.at("v")));
    } else if (kind == "-case") {
        dropId(state.cases, op.at("id").get<std::string>());
    } else if (kind == "staffAct") {
        upsert(state.staffActs, staffActFrom(op.at("v")));
    } else if (kind == "-staffAct") {
        dropId(state.staffActs, op.at("id").get<std::string>());
    } else if (kind == "staffGrant") {
        upsert(state.staffGrants, staffGrantFrom(op.at("v")));
    } else if (kind == "-staffGrant") {
        dropId(state.staffGrants, op.at("id").get<std::string>());
    } else if (kind == "guild") {
        upsert(state.guilds, guildFrom(op.at("v")));
    } else if (kind == "-guild") {
        dropId(state.guilds, op.at("id").get<std::string>());
    } else if (kind == "chat") {
        StoredChat chat = chatFrom(op.at("v"));
        StoredChat *old = state.chat(chat.id);
        // An operation without "messages" carries only the rest of the chat, so the history read
        // so far is moved over; upsert would otherwise replace it with an empty one.
        if (old && !op.at("v").contains("messages"))
            chat.messages = std::move(old->messages);
        upsert(state.chats, std::move(chat));
    } else if (kind == "-chat") {
        dropId(state.chats, op.at("id").get<std::string>());
    } else if (kind == "msg") {
        StoredChat *chat = state.chat(op.at("chat").get<std::string>());
        // A message for a chat that is not there is skipped, not treated as damage.
        if (!chat)
            return;
        StoredMessage message = messageFrom(op.at("v"));
        auto &messages = chat->messages;
        // Keeps the messages ascending by seq, which the binary searches here and in diffLocked
        // rely on. With 5 and 7 stored, 9 is appended, an edited 7 is found by its id and
        // replaced, and an unknown 6 is inserted between them.
        if (messages.empty() || messages.back().seq < message.seq) {
            messages.push_back(std::move(message));
        } else if (StoredMessage *old = chat->message(message.id)) {
            *old = std::move(message);
        } else {
            const auto at = std::lower_bound(messages.begin(), messages.end(), message.seq,
                [](const StoredMessage &m, std::int64_t seq) { return m.seq < seq; });
            messages.insert(at, std::move(message));
        }
    } else if (kind == "-msg") {
        if (StoredChat *chat = state.chat(op.at("chat").get<std::string>()))
            dropId(chat->messages, op.at("id").get<std::string>());
    } else {
        throw std::runtime_error("unknown operation " + kind);
    }
}

// Records the items of one list that are new or differ from their copies in `shadow`, and those that are
// gone; the copies follow.
template <typename T, typename ToJson>
void diffList(Json *ops, const char *kind, const std::vector<T> &items, auto &shadow, ToJson toJson)
{
    // Entries met in this walk are stamped with its number; those still carrying an older one
    // afterwards are no longer in the list.
    const std::uint64_t pass = ++shadow.pass;
    std::size_t seen = 0;
    for (const T &item : items) {
        // A new entry starts with a default copy, which an item could happen to equal; that is why
        // `inserted` is tested besides the comparison.
        auto [it, inserted] = shadow.entries.try_emplace(item.id);
        auto &entry = it->second;
        if (inserted || !(entry.copy == item)) {
            // Without `ops` the shadow is only brought up to date and nothing is recorded.
            if (ops)
                ops->push_back({{"op", kind}, {"v", toJson(item)}});
            entry.copy = item;
        }
        // Each id counts once even if the list holds it twice. With items a, a and shadow entries
        // a, b, counting both would give 2, the shadow's size, and the removal of b would be
        // missed.
        if (entry.pass != pass) {
            entry.pass = pass;
            ++seen;
        }
    }
    // Every shadow entry was met, so nothing is gone and the second walk is spared.
    if (seen == shadow.entries.size())
        return;
    for (auto it = shadow.entries.begin(); it != shadow.entries.end();) {
        if (it->second.pass == pass) {
            ++it;
            continue;
        }
        if (ops)
            ops->push_back({{"op", std::string("-") + kind}, {"id", it->first}});
        it = shadow.entries.erase(it);
    }
}

// Sets a chat's messages and journal notes aside for a while, so the rest of it can be copied or compared.
class MessagesAside
{
public:
    explicit MessagesAside(StoredChat &chat)
        : m_chat(chat)
        , m_messages(std::move(chat.messages))
        , m_touched(std::move(chat.touched))
    {
        chat.messages.clear();
        chat.touched.clear();
    }
    // Puts both lists back even when the copy or comparison in between throws. Whatever was added
    // to the chat's lists meanwhile is overwritten, and the chat must outlive this object.
    ~MessagesAside()
    {
        m_chat.messages = std::move(m_messages);
        m_chat.touched = std::move(m_touched);
    }
    // A copy would hand the lists back a second time.
    MessagesAside(const MessagesAside &) = delete;
    MessagesAside &operator=(const MessagesAside &) = delete;

private:
    StoredChat &m_chat;
    std::vector<StoredMessage> m_messages;
    std::vector<std::string> m_touched;
};

Json messageOp(const std::string &chatId, const StoredMessage &message)
{
    return {{"op", "msg"}, {"chat", chatId}, {"v", messageJson(message)}};
}

} // namespace

Store::Store(std::filesystem::path folder)
    : m_folder(std::move(folder))
    , m_file(m_folder / "state.json")
    , m_journal(m_folder / "state.journal")
{ }

Store::~Store()
{
    close();
}

// Returns false when there is no snapshot yet and throws when what is there cannot be read. It
// takes no lock, so it has to run before start creates the threads.
bool Store::load()
{
    std::ifstream in(m_file, std::ios::binary);
    if (!in) {
        // Records hold only differences, so without the snapshot they belong to there is no state
        // to apply them to. Throwing keeps the caller from starting empty over existing data.
        if (!Journal::read(m_journal.file(), 0).empty())
            throw std::runtime_error("state.journal is there without state.json");
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    Json json;
    try {
        json = parseJsonLimited(buffer.str());
        m_state = stateFromJson(json);
    } catch (const std::exception &e) {
        throw std::runtime_error(m_file.string() + " is damaged: " + e.what());
    }
    // The snapshot names the last record it already contains, as written by save; a file without
    // the number counts as 0.
    m_journalSeq = json.is_object() ? json.value("journal", std::uint64_t(0)) : 0;
    for (const Journal::Record &record : Journal::read(m_journal.file(), m_journalSeq)) {
        try {
            for (const auto &op : record.ops)
                apply(m_state, op);
        } catch (const nlohmann::json::exception &e) {
            throw std::runtime_error("state.journal: record " + std::to_string(record.seq) + ": " + e.what());
        }
        // Moves on with each record, so new records continue the numbering. The flag makes start
        // fold the replayed operations into a fresh snapshot.
        m_journalSeq = record.seq;
        m_replayed = true;
    }
    return true;
}

void Store::removeFiles()
{
    // The ".part" file is there only if a write was cut short. A missing path is no error for
    // remove, but other failures throw.
    for (const auto &path : {m_file, std::filesystem::path(m_file.string() + ".part"), m_journal.file()})
        std::filesystem::remove(path);
}

void Store::start()
{
    bool saveNow = false;
    {
        const std::lock_guard lock(m_mutex);
        // Fills the shadow from the loaded or seeded state without recording. Otherwise the first
        // commit would journal every item as new.
        diffLocked(false);
        m_unjournaled = false;
        // A save is needed when the state was seeded or changed before the start, when records
        // were replayed, or when there is no snapshot to which the journal could refer.
        saveNow = m_dirty || m_replayed || !std::filesystem::exists(m_file);
        m_dirty = false;
        m_savedSeq = m_journalSeq;
        snapshotLocked();
    }
    // The journal starts from a saved state: what came from it (or from seeding) is folded first.
    if (saveNow && !save())
        throw std::runtime_error("cannot save " + m_file.string());
    m_journal.open(m_journalSeq);
    {
        const std::lock_guard lock(m_mutex);
        m_started = true;
        m_savedChanges = m_changes;
    }
    m_writer = std::thread([this] { run(); });
    m_callRunner = std::thread([this] { runHandedOver(); });
    const std::lock_guard lock(m_callsMutex);
    // Until this is set, runGroup does not hand calls to the runner but has its own thread go on
    // with them.
    m_runnerStarted = true;
}

void Store::close()
{
    {
        const std::lock_guard lock(m_mutex);
        // A later call returns at once, even while the first is still waiting for the threads.
        if (m_stopping)
            return;
        m_stopping = true;
    }
    {
        // What was handed over runs first: its answers wait for the journal.
        const std::lock_guard lock(m_callsMutex);
        m_runnerStopping = true;
    }
    m_runnerWake.notify_all();
    // Not joinable if start never got as far as creating the thread.
    if (m_callRunner.joinable())
        m_callRunner.join();
    m_wake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
    // Last, because both threads append to the journal through commitLocked.
    m_journal.close();
}

// Has to be called with m_mutex held, after altering the state. m_dirty asks for a fold and
// m_unjournaled for a record; the counter lets runGroup tell which call changed something and
// waitSaved know what to wait for.
void Store::changed()
{
    const bool wasDirty = m_dirty;
    m_dirty = true;
    m_unjournaled = true;
    ++m_changes;
    if (!wasDirty) // the writer only waits for the first change
        m_wake.notify_all();
}

// Returns the number of the newest record, even when this commit adds none. After record 41 a
// change gives 42, and a following call that only reads also gets 42, so it can wait until what it
// saw is durable. `recorded` stays false when the changes cancelled each other out.
std::uint64_t Store::commitLocked(bool *recorded)
{
    if (recorded)
        *recorded = false;
    if (m_unjournaled) {
        m_unjournaled = false;
        Json ops = diffLocked(true);
        if (!ops.empty()) {
            const std::uint64_t seq = ++m_journalSeq;
            std::string line = dumped(Json{{"s", seq}, {"ops", std::move(ops)}}) + "\n";
            // The size is taken before the line is moved away; run compares the sum with the size
            // of the state.
            m_unfoldedBytes += line.size();
            m_journal.append(seq, std::move(line));
            if (recorded)
                *recorded = true;
        }
    }
    if (!m_afterCommit.empty()) {
        // Comes after the append, so the actions are tied to the record just made, or to the
        // newest earlier one if there was nothing to record.
        m_journal.inOrderAfter(m_journalSeq, std::move(m_afterCommit));
        m_afterCommit.clear();
    }
    return m_journalSeq;
}

// Needs m_mutex held. The action waits for the next commitLocked, which for work run in a group is
// that group's own.
void Store::afterCommitLocked(std::function<void()> action)
{
    m_afterCommit.push_back(std::move(action));
}

// One queued piece of work. A call that is waited for lives on its caller's stack; one that is not
// is allocated and deleted by runGroup.
struct Store::Call
{
    void (*work)(void *) = nullptr;
    void *arg = nullptr;
    std::exception_ptr error;
    CallCommit commit;
    bool changed = false;
    // Under m_callsMutex: set and announced with it held, so the owner can only return (and free this)
    // once the thread that set them has let go of everything here.
    bool done = false;
    bool leads = false; // runs the next group
    std::condition_variable wake;
    // A call nobody waits for: freed once `then` ran.
    std::function<void()> asyncWork;
    CallDone then;
};

// The first caller leads and runs the queue; those arriving meanwhile sleep until they are done or
// made leader. If B and C arrive while A runs, A wakes B, whose group then covers both with one
// commit. Calling this from within such work, or with m_mutex held, deadlocks.
Store::CallCommit Store::runCommitted(void (*work)(void *), void *arg)
{
    Call call;
    call.work = work;
    call.arg = arg;
    {
        std::unique_lock lock(m_callsMutex);
        m_calls.push_back(&call);
        if (std::exchange(m_callsRunning, true))
            call.wake.wait(lock, [&] { return call.done || call.leads; });
    }
    // Not done means this thread leads. Its own call is in the group it takes, so it is done when
    // runCalls returns.
    if (!call.done)
        runCalls();
    if (call.error)
        std::rethrow_exception(call.error);
    return call.commit;
}

// If no group is running, the work and its callback run on the calling thread before this returns;
// otherwise another thread runs them.
void Store::runCommittedAsync(std::function<void()> work, CallDone done)
{
    auto *call = new Call;
    call->asyncWork = std::move(work);
    // A lambda without captures converts to the plain function pointer; the call passes itself as
    // the argument.
    call->work = [](void *w) { static_cast<Call *>(w)->asyncWork(); };
    call->arg = call;
    call->then = std::move(done);
    bool lead = false;
    {
        const std::lock_guard lock(m_callsMutex);
        m_calls.push_back(call);
        // Kept in a local because another thread may run and delete the call as soon as the lock
        // is released.
        lead = !std::exchange(m_callsRunning, true);
    }
    if (lead)
        runCalls();
}

void Store::runCalls()
{
    for (;;) {
        // Goes round again only when the next call has no waiting thread to lead it and the runner
        // cannot take it.
        if (!runGroup())
            return;
    }
}

bool Store::runGroup()
{
    std::vector<Call *> group;
    {
        const std::lock_guard lock(m_callsMutex);
        // Takes the whole queue at once; calls arriving from here on form the next group.
        group.swap(m_calls); // the leader's own call is among them
    }
    {
        const std::lock_guard lock(m_mutex);
        for (Call *call : group) {
            const std::uint64_t before = m_changes;
            try {
                // An exception stays with its own call and the others still run. Nothing is rolled
                // back: what the work changed and reported before throwing is committed with the
                // rest.
                call->work(call->arg);
            } catch (...) {
                call->error = std::current_exception();
            }
            call->changed = m_changes != before;
        }
        bool recorded = false;
        std::uint64_t seq = 0;
        std::exception_ptr failed;
        try {
            seq = commitLocked(&recorded);
        } catch (...) {
            failed = std::current_exception(); // every call of the group answers with it
        }
        for (Call *call : group) {
            // The group shares one number, but only calls that changed something count as
            // recorded. If one of three made the change in record 42, all get 42 and only that one
            // gets true. A call's own error takes precedence over a failed commit.
            call->commit = CallCommit{seq, recorded && call->changed};
            if (failed && !call->error)
                call->error = failed;
        }
    }
    std::vector<Call *> unwaited;
    bool goOn = false;
    {
        const std::lock_guard lock(m_callsMutex);
        for (Call *call : group) {
            // Set aside so that the callback runs without a lock and may call the store again.
            if (call->then) {
                unwaited.push_back(call);
                continue;
            }
            call->done = true;
            call->wake.notify_one();
        }
        if (m_calls.empty()) {
            // Cleared under the same lock that showed the queue empty, so a new arrival is either
            // seen here or finds the flag down and leads itself.
            m_callsRunning = false;
        } else if (m_calls.front()->then) {
            // Nobody waits to lead it: the call runner takes it (this thread only while there is none).
            if (m_runnerStarted && !m_runnerStopping) {
                m_runnerTurn = true;
                m_runnerWake.notify_one();
            } else {
                goOn = true;
            }
        } else {
            // m_callsRunning stays true during the handover, so no third thread can start a group
            // in between.
            m_calls.front()->leads = true;
            m_calls.front()->wake.notify_one();
        }
    }
    for (Call *call : unwaited) {
        call->then(call->commit, call->error);
        delete call;
    }
    return goOn;
}

void Store::runHandedOver()
{
    std::unique_lock lock(m_callsMutex);
    for (;;) {
        m_runnerWake.wait(lock, [&] { return m_runnerTurn || m_runnerStopping; });
        // The turn counts before the stop, so a call handed over just before stopping is still
        // run. After that runGroup keeps such calls itself.
        if (!m_runnerTurn)
            return; // stopping, and nothing handed over
        m_runnerTurn = false;
        // runCalls takes this mutex itself.
        lock.unlock();
        runCalls();
        lock.lock();
    }
}

void Store::whenDurable(std::uint64_t seq, std::function<void(bool)> done)
{
    m_journal.whenDurable(seq, std::move(done));
}

bool Store::waitDurable(std::uint64_t seq, std::chrono::milliseconds timeout)
{
    return m_journal.waitDurable(seq, timeout);
}

// Needs m_mutex held. The shadow moves along in the same pass, so a difference is reported once.
// With `record` false the result is an empty array and only the shadow is updated.
Json Store::diffLocked(bool record)
{
    Json ops = Json::array();
    Json *out = record ? &ops : nullptr;
    if (record && m_shadow.nextId != m_state.nextId)
        ops.push_back({{"op", "nextId"}, {"v", m_state.nextId}});
    m_shadow.nextId = m_state.nextId;
    diffList(out, "account", m_state.accounts, m_shadow.accounts, &accountJson);
    diffList(out, "session", m_state.sessions, m_shadow.sessions, &sessionJson);
    diffList(out, "challenge", m_state.challenges, m_shadow.challenges, &challengeJson);
    // The counter stands in for the comparison, so code that alters a vault has to raise it or no
    // record is made.
    if (!record || m_shadow.vaultChanges != m_state.vaultChanges) // large and seldom changed
        diffList(out, "vault", m_state.vaults, m_shadow.vaults, &vaultJson);
    m_shadow.vaultChanges = m_state.vaultChanges;
    diffList(out, "case", m_state.cases, m_shadow.cases, &staffCaseJson);
    diffList(out, "staffAct", m_state.staffActs, m_shadow.staffActs, &staffActJson);
    diffList(out, "staffGrant", m_state.staffGrants, m_shadow.staffGrants, &staffGrantJson);
    diffList(out, "guild", m_state.guilds, m_shadow.guilds, &guildJson);

    const std::uint64_t pass = ++m_shadow.chatPass;
    std::size_t seen = 0;
    for (StoredChat &chat : m_state.chats) {
        const std::int64_t lastSeq = chat.messages.empty() ? 0 : chat.messages.back().seq;
        auto [it, inserted] = m_shadow.chats.try_emplace(chat.id);
        ChatShadow &shadow = it->second;
        // Three cases follow: nothing recorded, the chat written whole, or only its parts. A
        // raised `rewrites` with no ids in `touched` gives no hint which messages changed and so
        // needs the whole chat; plain appends need neither.
        bool headChanged = !record || inserted;
        if (!record) {
            // nothing to write
        } else if (inserted || (chat.rewrites != shadow.head.rewrites && chat.touched.empty())) {
            ops.push_back({{"op", "chat"}, {"v", chatJson(chat, true)}}); // new, or changed in ways not noted
        } else {
            shadow.head.rewrites = chat.rewrites; // counted, not saved
            {
                const MessagesAside aside(chat);
                // The shadow's head holds no messages or notes, so with the live ones set aside
                // this compares just the rest of the chat.
                headChanged = !(chat == shadow.head);
            }
            if (headChanged)
                ops.push_back({{"op", "chat"}, {"v", chatJson(chat, false)}});
            // A message touched several times since the last commit is written once.
            std::sort(chat.touched.begin(), chat.touched.end());
            chat.touched.erase(std::unique(chat.touched.begin(), chat.touched.end()), chat.touched.end());
            for (const std::string &id : chat.touched) {
                if (const StoredMessage *message = chat.message(id)) {
                    // Newer ones are left to the loop below, which would otherwise write them
                    // twice. With lastSeq 7 and touched messages 5 and 9, 5 is written here and 9
                    // there.
                    if (message->seq <= shadow.lastSeq)
                        ops.push_back(messageOp(chat.id, *message));
                } else {
                    // A message added and removed between two commits also ends up here; replay
                    // ignores an id it does not know.
                    ops.push_back({{"op", "-msg"}, {"chat", chat.id}, {"id", id}});
                }
            }
            const auto appended = std::upper_bound(chat.messages.begin(), chat.messages.end(), shadow.lastSeq,
                [](std::int64_t seq, const StoredMessage &m) { return seq < m.seq; });
            for (auto m = appended; m != chat.messages.end(); ++m)
                ops.push_back(messageOp(chat.id, *m));
        }
        chat.touched.clear();
        // When an existing chat was written whole, headChanged is still false; the differing
        // counter then brings the head up to date.
        if (headChanged || chat.rewrites != shadow.head.rewrites) {
            const MessagesAside aside(chat);
            shadow.head = chat;
        }
        // May also go down when the last messages were removed, so that whatever follows them
        // counts as appended again.
        shadow.lastSeq = lastSeq;
        if (shadow.pass != pass) {
            shadow.pass = pass;
            ++seen;
        }
    }
    if (seen != m_shadow.chats.size()) {
        for (auto it = m_shadow.chats.begin(); it != m_shadow.chats.end();) {
            if (it->second.pass == pass) {
                ++it;
                continue;
            }
            if (record)
                ops.push_back({{"op", "-chat"}, {"id", it->first}});
            it = m_shadow.chats.erase(it);
        }
    }
    return ops;
}

// Waits for the snapshot, not the journal, and only for changes made before the call. Returns
// false if the time runs out, as it can while saves fail.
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
    auto pause = std::chrono::milliseconds(kFoldMs);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_dirty || m_stopping; });
        // Gathers the changes of a while into one write: until they rest, or until the journal has grown as
        // large as the state (or while saves take long, longer).
        while (!m_stopping) {
            const std::uint64_t before = m_changes;
            waitCatchingUp(lock, pause);
            // For a state smaller than kFoldJournalBytes the constant decides, so a small state is
            // not rewritten for every few records.
            if (m_changes == before || m_unfoldedBytes >= std::max(kFoldJournalBytes, m_stateBytes))
                break;
        }
        if (m_dirty) {
            // Cleared before the lock is released, so a change made during the save sets it again
            // and gets a round of its own.
            m_dirty = false;
            const std::uint64_t changes = m_changes;
            m_savedSeq = commitLocked(); // the copy holds exactly the records up to this one
            m_unfoldedBytes = 0;
            snapshotLocked();
            lock.unlock(); // serialised and written without the lock
            const auto started = std::chrono::steady_clock::now();
            // A failed write (a full disk, say) is tried again; the last state is never dropped silently,
            // least of all on the way out.
            bool saved = save();
            // Up to four attempts in all, with 200 ms between them.
            for (int retry = 0; !saved && retry < 3; ++retry) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                saved = save();
            }
            const auto took
                = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            // Includes the retries. A save of 3 s makes the next pause at least 6 s, so a slow
            // disk is not kept busy without a break.
            pause = std::max(std::chrono::milliseconds(kFoldMs), 2 * took);
            lock.lock();
            if (saved) {
                // The count from the time of the copy: later changes are not in the file yet.
                m_savedChanges = changes;
                m_savedWake.notify_all();
                // Only after the snapshot is written, since until then the records are the only
                // durable form of these changes.
                m_journal.folded(m_savedSeq);
            } else if (!m_stopping) {
                // Has the next round try again. While stopping it is left alone so that the thread
                // can end; the journal has not been told of a fold then.
                m_dirty = true;
            }
        }
        if (m_stopping && !m_dirty)
            return;
    }
}

// Waits out the pause in short steps and copies new messages in between, which leaves
// snapshotLocked little to copy under the lock. Changes do not end the wait, only stopping does.
void Store::waitCatchingUp(std::unique_lock<std::mutex> &lock, std::chrono::milliseconds pause)
{
    const auto until = std::chrono::steady_clock::now() + pause;
    std::optional<std::uint64_t> seen; // the first step looks in any case
    for (auto now = std::chrono::steady_clock::now(); !m_stopping && now < until;
         now = std::chrono::steady_clock::now()) {
        m_wake.wait_until(
            lock, std::min(until, now + std::chrono::milliseconds(kCatchUpMs)), [this] { return m_stopping; });
        if (!m_stopping && m_changes != seen) {
            seen = m_changes;
            catchUpLocked(lock);
        }
    }
}

// Brings the writer's copy closer to the live state, by at most kCatchUpMessages per call to keep
// the lock short. The copy then no longer matches m_savedSeq, which is fine because run takes a
// snapshot before it saves.
void Store::catchUpLocked(std::unique_lock<std::mutex> &lock)
{
    std::unordered_map<std::string, StoredChat *> saved;
    for (auto &chat : m_saved.chats)
        saved.emplace(chat.id, &chat);
    // A chat made since the fold joins the copy without its messages, which follow step by step; the fold
    // replaces the copy's chats by the live ones anyway.
    bool added = false;
    for (StoredChat &live : m_state.chats) {
        if (saved.contains(live.id))
            continue;
        std::vector<StoredMessage> messages = std::move(live.messages);
        m_saved.chats.push_back(live);
        live.messages = std::move(messages);
        // Only marks the id as known. push_back may move all the chats, so the pointers are
        // collected anew below.
        saved.emplace(live.id, nullptr);
        added = true;
    }
    if (added) {
        saved.clear();
        for (auto &chat : m_saved.chats)
            saved.emplace(chat.id, &chat);
    }
    // Only the writer thread touches its copy, so these pointers hold while the lock is let go.
    std::vector<std::pair<StoredChat *, std::size_t>> toGrow;
    std::size_t budget = kCatchUpMessages;
    for (const StoredChat &live : m_state.chats) {
        const auto it = saved.find(live.id);
        // A rewritten history is copied whole by the fold, as before.
        if (it == saved.end() || it->second->rewrites != live.rewrites
            || it->second->messages.size() >= live.messages.size())
            continue;
        auto &copy = it->second->messages;
        const std::size_t count = std::min(budget, live.messages.size() - copy.size());
        // Inserting within the capacity moves nothing. A chat without room is put off: it gets its
        // buffer below and its messages in a later step, without using up the budget.
        if (copy.capacity() < copy.size() + count) {
            toGrow.emplace_back(it->second, live.messages.size());
            continue;
        }
        // With equal `rewrites` the copy is the beginning of the live history, so its size is
        // where to go on. With 300 of 450 copied and a budget of 100, messages 300 to 399 follow
        // now and 50 remain.
        const auto from = live.messages.begin() + std::ptrdiff_t(copy.size());
        copy.insert(copy.end(), from, from + std::ptrdiff_t(count));
        budget -= count;
        if (budget == 0)
            break;
    }
    if (toGrow.empty())
        return;
    // Moving a long history into a larger buffer is what calls must not wait for: done without the lock.
    lock.unlock();
    // The live history may grow meanwhile, so the noted size is only a guide: 3000 messages get
    // room for 6000.
    for (const auto &[chat, size] : toGrow)
        chat->messages.reserve(std::max<std::size_t>(2 * size, 1024));
    // The caller expects to hold the lock again.
    lock.lock();
}

void Store::snapshotLocked()
{
    std::unordered_map<std::string, StoredChat *> saved;
    for (auto &chat : m_saved.chats)
        saved.emplace(chat.id, &chat);
    // Everything but the messages is small and copied whole; the state's own members are briefly
    // moved aside so that no field is left out of the copy.
    std::vector<StoredChat> liveChats = std::move(m_state.chats);
    // Copied while the chats are moved out, so their histories are not duplicated here.
    State next = m_state;
    m_state.chats = std::move(liveChats);
    next.chats.reserve(m_state.chats.size());
    for (auto &live : m_state.chats) {
        std::vector<StoredMessage> liveMessages = std::move(live.messages);
        StoredChat copy = live;
        live.messages = std::move(liveMessages);
        const auto old = saved.find(live.id);
        // An equal count and no greater length mean the saved messages are the beginning of the
        // live ones.
        if (old != saved.end() && old->second->rewrites == live.rewrites
            && old->second->messages.size() <= live.messages.size()) {
            // Only appended since the last save: copy the new tail.
            copy.messages = std::move(old->second->messages);
            // With 980 of 1000 messages saved, only 20 are copied. Taking the old copy's buffer is
            // fine, as m_saved is replaced as a whole at the end.
            copy.messages.insert(
                copy.messages.end(), live.messages.begin() + std::ptrdiff_t(copy.messages.size()), live.messages.end());
        } else {
            copy.messages = live.messages;
        }
        next.chats.push_back(std::move(copy));
    }
    m_saved = std::move(next);
}

// Reads m_saved without a lock: it runs on the writer thread, or in start before that thread
// exists. Failures become false so that run can try again.
bool Store::save()
{
    try {
        Json json = toJson(m_saved);
        // Stored in the same file as the state, so the two cannot disagree after a crash; load
        // continues from this number.
        json["journal"] = m_savedSeq;
        const std::string text = dumped(json);
        writeAtomically(m_file, text);
        m_stateBytes = text.size();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "[localservice] saving the state failed: %s\n", e.what());
        return false;
    }
}

} // namespace localservice
