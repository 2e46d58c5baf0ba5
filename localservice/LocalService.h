#pragma once

#include "localservice/Hub.h"
#include "localservice/RequestLog.h"
#include "localservice/Store.h"

#include "auth.pb.h"

#include <grpcpp/server.h>
#include <grpcpp/support/server_callback.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace localservice {

struct Options
{
    std::filesystem::path dataDir = "localservice-data";
    int port = 50443; // 0 picks a free port
    bool seed = false; // seed the world when the state is empty
    bool reset = false; // start empty (seeded with `seed`)
    bool quiet = false; // no per-request lines
    std::string qrConfirmEmail; // confirms every new QR code for this account
    std::vector<std::string> seedPasswords; // three passwords for the seeded accounts; empty: the defaults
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
    const Options &options() const { return m_options; }

    // The caller of a request, with the store lock held; nothing without a valid token of an existing account.
    std::optional<Caller> callerLocked(const grpc::CallbackServerContext *context);
    // A sign-in answer for an account: a TOTP challenge when it has TOTP, else a new session
    // (lock held).
    talvik::AuthResponse signInLocked(const Account &account, const grpc::CallbackServerContext *context);
    // A new e-mail or reset challenge; prints its code on the console (lock held).
    Challenge &newChallengeLocked(const std::string &kind, const std::string &userId, const std::string &email);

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
    Options m_options;
    std::unique_ptr<Store> m_store;
    Hub m_hub;
    std::unique_ptr<grpc::Service> m_auth;
    std::unique_ptr<grpc::Service> m_chat;
    std::unique_ptr<grpc::Service> m_guild;
    std::unique_ptr<grpc::Service> m_calls;
    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;
};

// Answers a unary call: runs `body` (which names the caller's user id when it finds one), logs the
// request line and finishes with the status. An exception becomes INTERNAL; nothing crashes.
template <typename Body>
grpc::ServerUnaryReactor *answer(grpc::CallbackServerContext *context, const char *method, Body &&body)
{
    std::string userId;
    grpc::Status status;
    try {
        status = body(userId);
    } catch (const std::exception &) {
        status = grpc::Status(grpc::StatusCode::INTERNAL, "internal error");
    }
    logRequest(method, userId, status);
    auto *reactor = context->DefaultReactor();
    reactor->Finish(status);
    return reactor;
}

inline grpc::Status unauthenticated()
{
    return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "sign in first");
}

} // namespace localservice
