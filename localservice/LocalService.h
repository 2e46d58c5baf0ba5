#pragma once

#include "localservice/Hub.h"
#include "localservice/MediaServer.h"
#include "localservice/RequestLog.h"
#include "localservice/Store.h"

#include "auth.pb.h"

#include <grpcpp/server.h>
#include <grpcpp/support/server_callback.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace localservice {

struct Options
{
    std::filesystem::path dataDir = "localservice-data";
    int port = 50443; // 0 picks a free port
    int httpsPort = -1; // the HTTPS media side; -1: the gRPC port + 1 (a free one when that is 0)
    bool seed = false; // seed the world when the state is empty
    bool reset = false; // start empty (seeded with `seed`)
    bool quiet = false; // no per-request lines
    std::string qrConfirmEmail; // confirms every new QR code for this account
    std::vector<std::string> seedPasswords; // three passwords for the seeded accounts; empty: the defaults
    int bigGroupMembers = 0; // above 0: Anna's group "g_big" with this many more members (benchmarks)
    // Calls: the room service's address and key pair; empty: TALVIK_ROOM_URL, TALVIK_ROOM_API_KEY and
    // TALVIK_ROOM_API_SECRET.
    std::string roomUrl;
    std::string roomApiKey;
    std::string roomApiSecret;
};

// Who called: the session the bearer token belongs to.
struct Caller
{
    std::string userId;
    std::string sessionId;
};

// The program: state, streams, the certificate and the gRPC server of the four services.
class LocalService
{
public:
    explicit LocalService(Options options);
    ~LocalService();

    // Loads (or seeds) the state, makes or reuses the certificate and starts serving. Throws
    // std::runtime_error with the reason on failure.
    void start();
    void stop();
    int port() const { return m_port; }
    std::string certPath() const;

    // One console command ("qr <email>", "write-ban <email> <seconds>", "help"); gives the answer.
    std::string command(const std::string &line);

    Store &store() { return *m_store; }
    Hub &hub() { return m_hub; }
    // Sends the envelopes of a change once the change is durable (store lock held).
    void publishLocked(std::vector<Hub::Delivery> deliveries);
    const Options &options() const { return m_options; }

    // The caller of a request, with the store lock held; nothing without a valid token of an existing account.
    std::optional<Caller> callerLocked(const grpc::CallbackServerContext *context);
    // The same for an "Authorization" header's value ("Bearer <token>").
    std::optional<Caller> callerForHeaderLocked(const std::string &header);
    // The hash a session keeps of the bearer token of a request or header (empty without one), and the caller
    // of a hash: the hash needs no lock, so it is made before the lock is taken.
    static std::string tokenHashOf(const grpc::CallbackServerContext *context);
    static std::string tokenHashOf(const std::string &header);
    std::optional<Caller> callerByTokenHashLocked(const std::string &hash);
    // The HTTPS side (media, signing, uploads); its port is `httpsPort()`.
    MediaServer &media() { return *m_media; }
    int httpsPort() const;
    // A sign-in answer for an account: a TOTP challenge when it has TOTP, else a new session
    // (lock held).
    talvik::AuthResponse signInLocked(const Account &account, const grpc::CallbackServerContext *context);
    // A new e-mail or reset challenge; prints its code on the console (lock held).
    Challenge &newChallengeLocked(const std::string &kind, const std::string &userId, const std::string &email);

    // A stream of `userId` was opened or ended: presence goes to the people who share a chat with them
    // (online while any stream of theirs is open), a new stream hears who of them is online, and a session
    // without a stream left leaves its voice room. Queued for a thread of its own (the hub may call this
    // while a stream's end holds locks).
    void streamsChanged(const std::string &userId, const std::string &sessionId, bool opened);

    // QR sign-in codes (kept in memory only).
    struct QrLogin
    {
        std::int64_t expiresAt = 0;
        std::string confirmedUserId;
    };
    std::mutex qrMutex;
    std::map<std::string, QrLogin> qrLogins;
    std::string newestQr;

private:
    struct StreamChange
    {
        std::string userId;
        std::string sessionId;
        bool opened = false;
    };
    void runPresence();
    void applyStreamChange(const StreamChange &change);

    Options m_options;
    std::unique_ptr<Store> m_store;
    Hub m_hub;
    std::unique_ptr<grpc::Service> m_auth;
    std::unique_ptr<grpc::Service> m_chat;
    std::unique_ptr<grpc::Service> m_guild;
    std::unique_ptr<grpc::Service> m_calls;
    std::unique_ptr<grpc::Server> m_server;
    std::unique_ptr<MediaServer> m_media;
    int m_port = 0;
    std::mutex m_presenceMutex;
    std::condition_variable m_presenceWake;
    std::deque<StreamChange> m_presenceQueue;
    bool m_presenceStopping = false;
    std::thread m_presenceThread;
};

// What a commit gave: the record a call waits for and whether it wrote one itself, and the users its
// changes were published to (its answer also waits for their streams to catch up).
struct Committed
{
    std::uint64_t seq = 0;
    bool recorded = false;
    std::vector<std::string> listeners;
};

// While one lives on a thread, `publishLocked` there adds the users it publishes to `listeners`.
class ListenerScope
{
public:
    explicit ListenerScope(std::vector<std::string> &listeners);
    ~ListenerScope();
    ListenerScope(const ListenerScope &) = delete;
    ListenerScope &operator=(const ListenerScope &) = delete;

private:
    std::vector<std::string> *m_outer;
};

// Ends a unary call with `status` once every change it may have seen is durable; logs the request line.
// `committed` is the commit its body made before letting go of the store lock; without one it commits now.
void finishCall(LocalService &service, grpc::ServerUnaryReactor *reactor, const char *method, const std::string &userId,
    grpc::Status status, std::optional<Committed> committed = std::nullopt);

// Answers a unary call: runs `body` (which names the caller's user id when it finds one, and may hand back
// the commit it made) and finishes with its status, logged. An exception becomes INTERNAL; nothing crashes.
template <typename Body>
grpc::ServerUnaryReactor *answer(
    LocalService &service, grpc::CallbackServerContext *context, const char *method, Body &&body)
{
    std::string userId;
    std::optional<Committed> committed;
    grpc::Status status;
    try {
        if constexpr (std::is_invocable_v<Body, std::string &, std::optional<Committed> &>)
            status = body(userId, committed);
        else
            status = body(userId);
    } catch (const std::exception &) {
        status = grpc::Status(grpc::StatusCode::INTERNAL, "internal error");
    }
    auto *reactor = context->DefaultReactor();
    finishCall(service, reactor, method, userId, std::move(status), committed);
    return reactor;
}

grpc::Status unauthenticated();
// The refusal every call of an account banned for good gets.
grpc::Status permanentlyBanned();

// With the store locked: finds the caller of `tokenHash` (UNAUTHENTICATED without one), names its user id,
// refuses an account banned for good, and runs `body(caller, state)`.
template <typename Body>
grpc::Status asCallerLocked(LocalService &service, const std::string &tokenHash, std::string &userId, Body &body)
{
    const std::optional<Caller> caller = service.callerByTokenHashLocked(tokenHash);
    if (!caller)
        return unauthenticated();
    userId = caller->userId;
    if (const Account *account = service.store().state().account(caller->userId); account && account->bannedForever)
        return permanentlyBanned();
    return body(*caller, service.store().state());
}

// Answers a call of a signed-in caller: `check` looks at the request alone (no lock taken); then, with the
// store locked, the caller is found (UNAUTHENTICATED without one) and `body(caller, state)` runs.
template <typename Check, typename Body>
grpc::ServerUnaryReactor *answerAs(
    LocalService &service, grpc::CallbackServerContext *context, const char *method, Check &&check, Body &&body)
{
    return answer(
        service, context, method, [&](std::string &userId, std::optional<Committed> &committed) -> grpc::Status {
            if (grpc::Status refused = check(); !refused.ok())
                return refused;
            const std::string tokenHash = LocalService::tokenHashOf(context);
            grpc::Status status;
            std::vector<std::string> listeners;
            // Run with the calls that came meanwhile, under one lock and one commit.
            const Store::CallCommit commit = service.store().runCommitted([&] {
                const ListenerScope scope(listeners); // on the thread that runs the group
                status = asCallerLocked(service, tokenHash, userId, body);
            });
            committed = Committed{commit.seq, commit.recorded, std::move(listeners)};
            return status;
        });
}

// The same for a hot call, without holding the gRPC thread while other calls run under the store lock:
// `body` is kept until its turn comes (so it captures by value what it reads: the request and answer
// pointers live until the call finishes), and the call finishes from the thread that ran its group.
template <typename Check, typename Body>
grpc::ServerUnaryReactor *answerAsQueued(
    LocalService &service, grpc::CallbackServerContext *context, const char *method, Check &&check, Body body)
{
    auto *reactor = context->DefaultReactor();
    grpc::Status refused;
    try {
        refused = check();
    } catch (const std::exception &) {
        refused = grpc::Status(grpc::StatusCode::INTERNAL, "internal error");
    }
    if (!refused.ok()) {
        finishCall(service, reactor, method, {}, std::move(refused));
        return reactor;
    }
    struct Outcome
    {
        std::string userId;
        grpc::Status status;
        std::vector<std::string> listeners;
    };
    auto outcome = std::make_shared<Outcome>();
    service.store().runCommittedAsync(
        [&service, outcome, tokenHash = LocalService::tokenHashOf(context), body = std::move(body)]() mutable {
            const ListenerScope scope(outcome->listeners);
            outcome->status = asCallerLocked(service, tokenHash, outcome->userId, body);
        },
        [&service, reactor, method, outcome](Store::CallCommit commit, std::exception_ptr error) {
            if (error) { // as `answer` does: nothing of its own was recorded, it waits for what it may have read
                finishCall(service, reactor, method, outcome->userId,
                    grpc::Status(grpc::StatusCode::INTERNAL, "internal error"));
                return;
            }
            finishCall(service, reactor, method, outcome->userId, std::move(outcome->status),
                Committed{commit.seq, commit.recorded, std::move(outcome->listeners)});
        });
    return reactor;
}

template <typename Body>
grpc::ServerUnaryReactor *answerAs(
    LocalService &service, grpc::CallbackServerContext *context, const char *method, Body &&body)
{
    return answerAs(
        service, context, method, [] { return grpc::Status::OK; }, std::forward<Body>(body));
}

} // namespace localservice
