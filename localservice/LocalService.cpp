/*
 * Brings one process up and down: start() loads or seeds the store, makes the certificate and
 * opens the gRPC and media servers, and stop() ends them in an order where what still runs keeps
 * what it uses. A caller is found by the hash of the bearer token. Changes reach clients through
 * publishLocked(), which holds envelopes back until the commit is durable, and finishCall()
 * answers only after that commit and a bounded wait for slow streams. Streams that open or close
 * go through a queue to the presence thread, which takes the store lock itself. Methods ending in
 * Locked need that lock already held.
 */
#include "localservice/LocalService.h"

#include "localservice/AuthServiceImpl.h"
#include "localservice/CallServiceImpl.h"
#include "localservice/ChatServiceImpl.h"
#include "localservice/Limits.h"
#include "localservice/Secrets.h"
#include "localservice/Seed.h"
#include "localservice/SeedBigGroup.h"
// Guilds and the seeded guild.
#include "localservice/GuildServiceImpl.h"
#include "localservice/SeedGuild.h"
#include "localservice/Views.h"

#include "calls.grpc.pb.h"
#include "guilds.grpc.pb.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace localservice {

namespace {

// In seconds, as it is added to nowSeconds(): a challenge made at 1000 has expiresAt 1600.
constexpr std::int64_t kChallengeLifetime = 600;

// A file that cannot be opened gives an empty text, not an exception.
std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A missing key and an empty value both come back as an empty string. The value is copied by its
// length because gRPC's string_ref need not end in a null byte.
std::string metadata(const grpc::CallbackServerContext *context, const std::string &key)
{
    const auto &entries = context->client_metadata();
    const auto it = entries.find(key);
    return it == entries.end() ? std::string() : std::string(it->second.data(), it->second.size());
}

} // namespace

LocalService::LocalService(Options options)
    : m_options(std::move(options))
{ }

LocalService::~LocalService()
{
    stop();
}

std::string LocalService::certPath() const
{
    return (m_options.dataDir / "cert.pem").string();
}

// The order matters: the state is complete and the store started before the server listens, and
// the hub's callback and all four services exist before the first call can arrive. Throws when the
// port cannot be bound; stop() then still ends what was already running.
void LocalService::start()
{
    setQuiet(m_options.quiet);
    std::filesystem::create_directories(m_options.dataDir);
    ::chmod(m_options.dataDir.c_str(), 0700);
    m_store = std::make_unique<Store>(m_options.dataDir);
    // Has to come before load(), so that load() does not bring back the state being reset.
    if (m_options.reset)
        m_store->removeFiles();
    if (!m_store->load()) {
        const std::lock_guard lock(m_store->mutex());
        if (m_options.seed) {
            m_store->state() = seedWorld(seedAccounts(m_options.seedPasswords));
            seedGuild(m_store->state());
        }
        m_store->changed();
    }
    // Applies to a loaded state as well as to a freshly seeded one, so the option also works on an
    // existing data directory.
    if (m_options.bigGroupMembers > 0) {
        const std::lock_guard lock(m_store->mutex());
        addBigGroup(m_store->state(), m_options.bigGroupMembers);
        m_store->changed();
    }

    const auto certFile = m_options.dataDir / "cert.pem";
    const auto keyFile = m_options.dataDir / "key.pem";
    // Certificate and key only work as a pair, so when either is missing both are made anew.
    if (!std::filesystem::exists(certFile) || !std::filesystem::exists(keyFile)) {
        const secrets::KeyPair pair = secrets::makeCertificate();
        writeAtomically(keyFile, pair.keyPem);
        ::chmod(keyFile.c_str(), 0600);
        writeAtomically(certFile, pair.certPem);
    }
    m_store->start(); // before the first call can change anything
    grpc::SslServerCredentialsOptions ssl;
    ssl.pem_key_cert_pairs.push_back({readFile(keyFile), readFile(certFile)});

    m_presenceStopping = false;
    // The thread runs before m_guild exists, but it touches m_guild only for a queued change, and
    // those come from streams, which need the server built further down.
    m_presenceThread = std::thread([this] { runPresence(); });
    m_hub.setOnStreamsChanged([this](const std::string &userId, const std::string &sessionId, bool opened) {
        streamsChanged(userId, sessionId, opened);
    });
    m_auth = std::make_unique<AuthServiceImpl>(*this);
    m_chat = std::make_unique<ChatServiceImpl>(*this);
    m_guild = std::make_unique<GuildServiceImpl>(*this);
    m_calls = std::make_unique<CallServiceImpl>(
        *this, RoomServiceConfig{m_options.roomUrl, m_options.roomApiKey, m_options.roomApiSecret});
    grpc::ServerBuilder builder;
    // Port 0 lets the system choose. m_port is filled in by BuildAndStart(), not here, and stays 0
    // when binding failed, which is why it is checked together with the server pointer.
    builder.AddListeningPort("127.0.0.1:" + std::to_string(m_options.port), grpc::SslServerCredentials(ssl), &m_port);
    builder.RegisterService(m_auth.get());
    builder.RegisterService(m_chat.get());
    builder.RegisterService(m_guild.get());
    builder.RegisterService(m_calls.get());
    m_server = builder.BuildAndStart();
    if (!m_server || m_port == 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(m_options.port));

    const auto mediaDir = m_options.dataDir / "media";
    MediaServer::seedAvatars(mediaDir);
    MediaServer::seedGifs(mediaDir);
    m_media = std::make_unique<MediaServer>(*this, mediaDir);
    // A negative httpsPort means "derive it": with port 7000 the media server gets 7001, while
    // with port 0 it gets 0 as well, so that tests or parallel runs do not collide on a
    // neighbouring number.
    const int httpsPort = m_options.httpsPort >= 0 ? m_options.httpsPort : (m_options.port == 0 ? 0 : m_port + 1);
    m_media->start(httpsPort, readFile(certFile), readFile(keyFile));
}

// Also called by the destructor. Each part is checked before it is stopped, so a start() that
// threw halfway can be cleaned up too.
void LocalService::stop()
{
    if (m_media)
        m_media->stop();
    if (m_server) {
        // Envelopes already posted are handed to the streams before endAll() closes them; the
        // other way round they would be lost.
        m_hub.flush();
        m_hub.endAll(grpc::Status(grpc::StatusCode::UNAVAILABLE, "service shutting down"));
        // An answer held for a slow stream may wait up to 1000 ms (Hub::kMaxHold), longer than the
        // 500 ms given to Shutdown() below, so held answers are let go first.
        m_hub.releaseHeld();
        m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(500));
        m_server->Wait();
        m_server.reset();
    }
    // Joined before the store closes, because a change being applied still locks the store and
    // commits to it. Changes left in the queue are dropped.
    if (m_presenceThread.joinable()) {
        {
            const std::lock_guard lock(m_presenceMutex);
            m_presenceStopping = true;
        }
        m_presenceWake.notify_all();
        m_presenceThread.join();
    }
    if (m_store)
        m_store->close();
}

// Runs on the thread that added or removed the stream, which must not wait for the store lock, so
// it only queues the change. Streams without a user id are ignored.
void LocalService::streamsChanged(const std::string &userId, const std::string &sessionId, bool opened)
{
    if (userId.empty())
        return;
    {
        const std::lock_guard lock(m_presenceMutex);
        if (m_presenceStopping)
            return;
        m_presenceQueue.push_back({userId, sessionId, opened});
    }
    m_presenceWake.notify_one();
}

void LocalService::runPresence()
{
    std::unique_lock lock(m_presenceMutex);
    for (;;) {
        m_presenceWake.wait(lock, [&] { return !m_presenceQueue.empty() || m_presenceStopping; });
        if (m_presenceStopping)
            return; // every stream is ending with the service: nobody is left to tell
        const StreamChange change = std::move(m_presenceQueue.front());
        m_presenceQueue.pop_front();
        // Released while the change is applied: that takes the store lock and may last, and
        // streamsChanged() needs this mutex to return quickly.
        lock.unlock();
        applyStreamChange(change);
        lock.lock();
    }
}

namespace {

talvik::Envelope presenceEnvelope(const std::string &userId, bool online)
{
    talvik::Envelope e;
    e.set_type("presence");
    e.set_presence_user_id(userId);
    e.set_presence_online(online);
    return e;
}

// Everyone who shares a chat (a guild's channels among them) with the user, the user left out.
std::set<std::string> contactsOf(const State &state, const std::string &userId)
{
    // A set, so a contact who shares three chats with the user still gets one envelope per change.
    std::set<std::string> out;
    for (const auto &chat : state.chats) {
        if (!chat.member(userId))
            continue;
        for (const auto &m : chat.members)
            out.insert(m.userId);
    }
    out.erase(userId);
    return out;
}

} // namespace

// Brings state.online in line with the hub and tells those concerned. Contacts hear only of a real
// switch: when an online user opens a second stream, nothing goes to them, but the user's streams
// are sent who is online. On a quick reconnect, "closed" and "opened" may both be handled with the
// new stream already there, so the contacts see no flicker.
void LocalService::applyStreamChange(const StreamChange &change)
{
    const std::lock_guard lock(m_store->mutex());
    State &state = m_store->state();
    // The hub's present state decides, so changes handled late or in a burst still end right.
    const bool online = m_hub.hasStreamOf(change.userId);
    std::vector<Hub::Delivery> deliveries;
    // Finding the contacts goes through every chat, so it is skipped when there is nobody to tell,
    // as when one of several streams closes.
    if (online != state.online.contains(change.userId) || (change.opened && online)) {
        const std::set<std::string> contacts = contactsOf(state, change.userId);
        if (online != state.online.contains(change.userId)) {
            if (online)
                state.online.insert(change.userId);
            else
                state.online.erase(change.userId);
            for (const auto &contact : contacts)
                deliveries.push_back({contact, presenceEnvelope(change.userId, online), {}});
        }
        if (change.opened && online) {
            deliveries.push_back({change.userId, presenceEnvelope(change.userId, true), {}}); // oneself, too
            // The new stream knows nothing yet, so it gets the contacts who are online; those left
            // out are offline. The envelopes go to all streams of the user, where repeating them
            // changes nothing.
            for (const auto &contact : contacts) {
                if (state.online.contains(contact))
                    deliveries.push_back({change.userId, presenceEnvelope(contact, true), {}});
            }
        }
    }
    if (!deliveries.empty())
        publishLocked(std::move(deliveries));
    // A session may hold several streams, so its voice is dropped only when the last one is gone.
    // The cast relies on start() having put a GuildServiceImpl into m_guild.
    if (!change.opened && !m_hub.hasSessionStream(change.sessionId))
        static_cast<GuildServiceImpl &>(*m_guild).dropSessionVoice(state, change.sessionId);
    // No finishCall() follows on this thread, so the change is committed here, under the same
    // lock.
    m_store->commitLocked();
}

std::optional<Caller> LocalService::callerLocked(const grpc::CallbackServerContext *context)
{
    return callerByTokenHashLocked(tokenHashOf(context));
}

std::string LocalService::tokenHashOf(const grpc::CallbackServerContext *context)
{
    return tokenHashOf(metadata(context, "authorization"));
}

int LocalService::httpsPort() const
{
    return m_media ? m_media->port() : 0;
}

// Returns an empty hash for anything but "Bearer " (exact case) followed by 1 to 128 bytes, so a
// header of 8 to 135 bytes passes. The length limit keeps oversized headers from being hashed.
std::string LocalService::tokenHashOf(const std::string &header)
{
    static const std::string kBearer = "Bearer ";
    if (header.size() <= kBearer.size() || header.compare(0, kBearer.size(), kBearer) != 0
        || header.size() > kBearer.size() + limits::kId)
        return {};
    return secrets::sha256Hex(header.substr(kBearer.size()));
}

std::optional<Caller> LocalService::callerForHeaderLocked(const std::string &header)
{
    return callerByTokenHashLocked(tokenHashOf(header));
}

std::optional<Caller> LocalService::callerByTokenHashLocked(const std::string &hash)
{
    // A header that was refused arrives here as an empty hash and must not be compared with the
    // sessions.
    if (hash.empty())
        return std::nullopt;
    for (auto &session : m_store->state().sessions) {
        if (session.tokenHash == hash) {
            if (!m_store->state().account(session.userId))
                return std::nullopt; // a session of an account that is gone
            // The time is refreshed without a changed() call, unlike the edits in signInLocked().
            session.lastSeen = Store::nowSeconds();
            return Caller{session.userId, session.id};
        }
    }
    return std::nullopt;
}

namespace {

// "ipv4:127.0.0.1:5000" or "ipv6:[::1]:5000" -> the address alone.
std::string peerAddress(const std::string &peer)
{
    std::string rest = peer.substr(peer.find(':') == std::string::npos ? 0 : peer.find(':') + 1);
    if (rest.starts_with('[')) {
        const auto end = rest.find(']');
        return end == std::string::npos ? rest : rest.substr(1, end - 1);
    }
    const auto colon = rest.rfind(':');
    return colon == std::string::npos ? rest : rest.substr(0, colon);
}

} // namespace

grpc::Status permanentlyBanned()
{
    return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "PERMANENTLY_BANNED: the account is blocked for good");
}

// Gives either a session or, when the account has a TOTP secret, only a pending token: the id of a
// challenge that a second step has to answer. No session exists until then.
talvik::AuthResponse LocalService::signInLocked(const Account &account, const grpc::CallbackServerContext *context)
{
    talvik::AuthResponse response;
    State &state = m_store->state();
    if (!account.totpSecret.empty()) {
        Challenge challenge;
        challenge.id = secrets::randomHex(12);
        challenge.kind = "totp";
        challenge.userId = account.id;
        challenge.expiresAt = Store::nowSeconds() + kChallengeLifetime;
        state.challenges.push_back(challenge);
        response.set_totp_required(true);
        response.set_pending_token(challenge.id);
        m_store->changed();
        return response;
    }
    const std::string token = secrets::randomHex(32);
    Session session;
    session.id = state.newId("s");
    // Only the hash is kept in the state; the token itself leaves in this one response and cannot
    // be read back later.
    session.tokenHash = secrets::sha256Hex(token);
    session.userId = account.id;
    // The client chooses these texts, so they are cut to 32 bytes before they are stored; a
    // missing one stays empty.
    session.platform = metadata(context, "x-talvik-platform").substr(0, 32);
    session.appVersion = metadata(context, "x-talvik-version").substr(0, 32);
    session.device = session.platform.empty() ? "Неизвестное устройство" : "Zelmor Chat (" + session.platform + ")";
    session.ip = peerAddress(context->peer());
    session.createdAt = Store::nowSeconds();
    session.lastSeen = session.createdAt;
    state.sessions.push_back(session);
    response.set_token(token);
    *response.mutable_user() = [&] {
        talvik::AuthUser user;
        if (const Account *stored = state.account(account.id))
            user = userView(*stored);
        return user;
    }();
    m_store->changed();
    return response;
}

// Clears out expired challenges of every kind before adding the new one, so the list does not grow
// with abandoned attempts. The returned reference points into the state: use it under the lock and
// before challenges are added or removed.
Challenge &LocalService::newChallengeLocked(
    const std::string &kind, const std::string &userId, const std::string &email)
{
    State &state = m_store->state();
    const std::int64_t now = Store::nowSeconds();
    std::erase_if(state.challenges, [&](const Challenge &c) { return c.expiresAt < now; });
    Challenge challenge;
    challenge.id = secrets::randomHex(12);
    challenge.kind = kind;
    challenge.userId = userId;
    challenge.code = secrets::randomCode();
    challenge.expiresAt = now + kChallengeLifetime;
    state.challenges.push_back(challenge);
    // The local stand-in for the e-mail the real service would send.
    printLine((kind == "reset" ? "password reset code for " : "e-mail code for ") + email + ": " + challenge.code);
    return state.challenges.back();
}

// Runs one console line and returns the text to show for it; an empty line gives an empty text, an
// unknown verb the list of commands.
std::string LocalService::command(const std::string &line)
{
    std::istringstream words(line);
    std::string verb, email;
    words >> verb >> email;
    if (verb == "qr") {
        std::string userId;
        {
            const std::lock_guard lock(m_store->mutex());
            if (const Account *account = m_store->state().accountByEmail(email))
                userId = account->id;
        }
        if (userId.empty())
            return "qr: no account " + email;
        // The store lock was released at the end of the block above, so the two mutexes are never
        // held together here and no lock order between them is needed.
        const std::lock_guard lock(qrMutex);
        const auto it = qrLogins.find(newestQr);
        if (it == qrLogins.end() || it->second.expiresAt < Store::nowSeconds())
            return "qr: no QR code is waiting";
        it->second.confirmedUserId = userId;
        return "qr: confirmed for " + email;
    }
    if (verb == "write-ban") {
        // Stays -1 when the line ends after the e-mail, which leads to the usage text.
        long long seconds = -1;
        words >> seconds;
        if (seconds < 0 || seconds > 365LL * 86400)
            return "write-ban: give an e-mail and 0 to 31536000 seconds";
        const std::lock_guard lock(m_store->mutex());
        Account *account = m_store->state().accountByEmail(email);
        if (!account)
            return "write-ban: no account " + email;
        // Stored as an end time in milliseconds: 60 seconds becomes now + 60000, and 0 lifts the
        // ban.
        account->writeUntilMs = seconds == 0 ? 0 : Store::nowMs() + seconds * 1000;
        m_store->changed();
        m_store->commitLocked();
        return "write-ban: " + email + " may not write for " + std::to_string(seconds) + " s";
    }
    if (verb.empty())
        return {};
    return "commands: qr <email> | write-ban <email> <seconds> | help";
}

grpc::Status unauthenticated()
{
    return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "sign in first");
}

namespace {

// Where publishLocked() notes the receivers of the current thread's changes; null outside a
// ListenerScope.
thread_local std::vector<std::string> *t_listeners = nullptr;

} // namespace

// Scopes nest: the inner one collects alone and its destructor restores the outer one, so a scope
// has to end on the thread that opened it.
ListenerScope::ListenerScope(std::vector<std::string> &listeners)
    : m_outer(std::exchange(t_listeners, &listeners))
{ }

ListenerScope::~ListenerScope()
{
    t_listeners = m_outer;
}

void LocalService::publishLocked(std::vector<Hub::Delivery> deliveries)
{
    if (t_listeners) {
        for (const Hub::Delivery &d : deliveries)
            t_listeners->push_back(d.userId); // made unique after the lock is let go
    }
    // Nobody hears of a change before it is durable; the order of changes is kept.
    auto shared = std::make_shared<std::vector<Hub::Delivery>>(std::move(deliveries));
    // The deliveries are moved out when the action runs, so it is good for one run. Sharing them
    // lets the action be copied without copying the envelopes.
    m_store->afterCommitLocked([this, shared] { m_hub.post(std::move(*shared)); });
}

// Ends a unary call. Without `committed` it commits here and takes the store lock, so the caller
// must not hold it; such a call has no listeners and is not held for slow streams.
void finishCall(LocalService &service, grpc::ServerUnaryReactor *reactor, const char *method, const std::string &userId,
    grpc::Status status, std::optional<Committed> committed)
{
    if (!committed) {
        const std::lock_guard lock(service.store().mutex());
        bool recorded = false;
        const std::uint64_t seq = service.store().commitLocked(&recorded);
        committed = Committed{seq, recorded, {}};
    }
    const std::uint64_t seq = committed->seq;
    const bool recorded = committed->recorded;
    logRequest(method, userId, status);
    // The answer waits for the call's own change and for any change it may have read, and then for the
    // streams it went to, so a fast sender cannot pile up envelopes a session has yet to write.
    const bool mine = recorded && status.ok();
    std::vector<std::string> &listeners = committed->listeners;
    // std::unique only drops neighbours, hence the sort: b, a, b becomes a, b, and each user's
    // streams are checked once.
    std::sort(listeners.begin(), listeners.end());
    listeners.erase(std::unique(listeners.begin(), listeners.end()), listeners.end());
    // Exactly one branch finishes the reactor. A failed write turns into UNAVAILABLE only for a
    // successful call that recorded a change; a refused call or a plain read keeps its own status.
    service.store().whenDurable(seq,
        [&service, reactor, status = std::move(status), mine, listeners = std::move(committed->listeners)](
            bool durable) mutable {
            if (!durable && mine)
                reactor->Finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "the change could not be saved"));
            else if (mine && !listeners.empty())
                service.hub().whenCaughtUp(std::move(listeners), [reactor, status] { reactor->Finish(status); });
            else
                reactor->Finish(status);
        });
}

} // namespace localservice
