/*
 * Issues join tokens for call rooms and relays kick and mute requests to the room service. A room
 * is named by a fixed prefix plus a chat id, so a call's permissions are those of the chat behind
 * it. GetToken checks the request, finds the chat and signs a token locally, without contacting
 * the room service. Kick and mute share one path that checks the caller's rights and then sends a
 * signed HTTP request whose status becomes the gRPC answer. Both kinds of token are HS256 JWTs
 * built with the same two helpers and the configured key and secret.
 */
#include "localservice/CallServiceImpl.h"

#include "localservice/ChatRules.h"
#include "localservice/Limits.h"
#include "localservice/LocalService.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>

namespace localservice {

namespace {

const std::string kRoomPrefix = "talvik-";

// Encodes with the URL-safe alphabet and no '=' padding, as JWT parts require. The unsigned char
// casts matter: where char is signed, a byte above 0x7F would otherwise sign-extend and overwrite
// the neighbouring bits.
std::string base64Url(const std::string &bytes)
{
    static const char *table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Comparing i + 2 with the size, rather than i with size - 2, keeps the unsigned arithmetic
    // from wrapping on inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v
            = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // One leftover byte gives two characters, two give three. For "M" (77) the top six bits are
    // 19, 'T', and the low two bits shifted up are 16, 'Q', so the result is "TQ".
    if (i + 1 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
    }
    return out;
}

std::string hmacSha256(const std::string &key, const std::string &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char *>(data.data()), data.size(),
        digest, &length);
    // The digest is raw binary and may hold zero bytes, so the string is built from the reported
    // length, 32 for SHA-256.
    return std::string(reinterpret_cast<const char *>(digest), length);
}

std::string fromEnv(const char *name)
{
    const char *v = std::getenv(name);
    // An unset variable comes back as a null pointer, which must not reach the std::string
    // constructor; unset and empty therefore look alike to callers.
    return v ? std::string(v) : std::string();
}

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The room service's administration call for one room, over plain HTTP on loopback (where this stand-in
// runs it). Gives the HTTP status, 0 when the service cannot be reached.
int postRoomAdmin(const RoomServiceConfig &config, const std::string &room, const std::string &method,
    const nlohmann::ordered_json &body)
{
    // ws://host:port, as the clients are given it
    const std::string url = config.url;
    const auto hostAt = url.find("://");
    const auto portAt = url.rfind(':');
    if (hostAt == std::string::npos || portAt == std::string::npos || portAt <= hostAt + 3)
        return 0;
    const std::string host = url.substr(hostAt + 3, portAt - hostAt - 3);
    const int port = std::atoi(url.c_str() + portAt + 1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    // Only dotted IPv4 or "localhost" passes, as no name lookup is done. The range test uses the
    // int: 70000 would already have been cut to 4464 in sin_port.
    if (port <= 0 || port > 65535
        || inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &address.sin_addr) != 1)
        return 0;
    // This token serves a single request, so it lives 60 seconds; starting it 10 seconds in the
    // past tolerates a room service whose clock runs slightly behind.
    const std::int64_t now = nowSeconds();
    const nlohmann::ordered_json header{{"alg", "HS256"}, {"typ", "JWT"}};
    const nlohmann::ordered_json claims{
        {"iss", config.apiKey}, {"nbf", now - 10}, {"exp", now + 60}, {"video", {{"room", room}, {"roomAdmin", true}}}};
    const std::string signingInput = base64Url(header.dump()) + "." + base64Url(claims.dump());
    const std::string token = signingInput + "." + base64Url(hmacSha256(config.apiSecret, signingInput));
    const std::string payload = body.dump();
    const std::string request = "POST /twirp/livekit.RoomService/" + method + " HTTP/1.1\r\nHost: " + host
        + "\r\nAuthorization: Bearer " + token + "\r\nContent-Type: application/json\r\nContent-Length: "
        + std::to_string(payload.size()) + "\r\nConnection: close\r\n\r\n" + payload;

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // Two seconds bound each blocking send or receive, not the exchange as a whole.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // Stays 0 unless a status line is parsed, so a failed connect and an unreadable reply look the
    // same to the caller.
    int status = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        std::size_t sent = 0;
        while (sent < request.size()) {
            // send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the peer into an error return instead of a SIGPIPE that would
            // end the process.
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += std::size_t(n);
        }
        // Only the status line matters, so at most 63 bytes are read and the last one stays zero
        // to terminate the text for atoi. The code starts at offset 9, after "HTTP/1.1 ".
        char reply[64] = {};
        std::size_t got = 0;
        while (got < sizeof reply - 1) {
            const ssize_t n = ::recv(fd, reply + got, sizeof reply - 1 - got, 0);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        // "HTTP/1.1 200 OK"
        if (got > 12 && std::string(reply, 5) == "HTTP/")
            status = std::atoi(reply + 9);
    }
    ::close(fd);
    return status;
}

} // namespace

// Each field falls back to the environment on its own, so an explicit value wins and a partly
// filled config is completed.
RoomServiceConfig RoomServiceConfig::resolve(RoomServiceConfig given)
{
    if (given.url.empty())
        given.url = fromEnv("TALVIK_ROOM_URL");
    if (given.apiKey.empty())
        given.apiKey = fromEnv("TALVIK_ROOM_API_KEY");
    if (given.apiSecret.empty())
        given.apiSecret = fromEnv("TALVIK_ROOM_API_SECRET");
    return given;
}

std::string roomAccessToken(const RoomServiceConfig &config, const std::string &room, const std::string &identity,
    const std::string &name, std::int64_t now, std::int64_t ttlSeconds)
{
    const nlohmann::ordered_json header{{"alg", "HS256"}, {"typ", "JWT"}};
    const nlohmann::ordered_json claims{{"iss", config.apiKey}, {"sub", identity}, {"name", name}, {"nbf", now - 10},
        {"exp", now + ttlSeconds},
        {"video", {{"room", room}, {"roomJoin", true}, {"canPublish", true}, {"canSubscribe", true}}}};
    // The signature covers these exact encoded characters, so the same string must go into the
    // token unchanged.
    const std::string signingInput = base64Url(header.dump()) + "." + base64Url(claims.dump());
    return signingInput + "." + base64Url(hmacSha256(config.apiSecret, signingInput));
}

CallServiceImpl::CallServiceImpl(LocalService &service, RoomServiceConfig config)
    : m_service(service)
    , m_config(RoomServiceConfig::resolve(std::move(config)))
{ }

CallServiceImpl::Reactor *CallServiceImpl::GetToken(
    Context *ctx, const talvik::TokenRequest *req, talvik::TokenResponse *resp)
{
    return answerAs(
        m_service, ctx, "CallService/GetToken",
        [&] {
            if (auto s = checkField("room", req->room(), limits::kId + kRoomPrefix.size()); !s.ok())
                return s;
            if (auto s = checkField("identity", req->identity(), limits::kId, false); !s.ok())
                return s;
            // rfind with position 0 tests only the start of the string. The substr calls that
            // later strip the prefix depend on this check.
            if (req->room().rfind(kRoomPrefix, 0) != 0)
                return invalid("room must be talvik-<chat id>");
            return checkField("name", req->name(), 256, false);
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findOrOpenChat(m_service, state, req->room().substr(kRoomPrefix.size()), caller, chat);
                !s.ok())
                return s;
            // The token speaks for the caller only: another identity is refused.
            if (!req->identity().empty() && req->identity() != caller.userId)
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "identity is not the caller");
            if (chat->callsDisabled)
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "calls are disabled in this chat");
            resp->set_configured(m_config.configured());
            // Without a room service the call still succeeds, with configured false and no url or
            // token set.
            if (!m_config.configured())
                return grpc::Status::OK;
            const Account *account = state.account(caller.userId);
            resp->set_url(m_config.url);
            // The identity is taken from the caller, not the request, so an empty request identity
            // still yields a token naming the caller.
            resp->set_token(roomAccessToken(
                m_config, req->room(), caller.userId, account ? account->name : std::string(), nowSeconds()));
            return grpc::Status::OK;
        });
}

CallServiceImpl::Reactor *CallServiceImpl::moderate(
    Context *ctx, const talvik::ModerateRequest *req, const char *method)
{
    return answerAs(
        m_service, ctx, method,
        [&] {
            if (auto s = checkField("room", req->room(), limits::kId + kRoomPrefix.size()); !s.ok())
                return s;
            if (req->room().rfind(kRoomPrefix, 0) != 0)
                return invalid("room must be talvik-<chat id>");
            return checkField("user_id", req->user_id(), limits::kId);
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChat(state, req->room().substr(kRoomPrefix.size()), caller, chat); !s.ok())
                return s;
            const Member *me = chat->member(caller.userId);
            // Tested before the target is looked up, so a caller without admin rights gets the
            // same refusal whether or not the target is a member.
            if (!me || !isAdmin(*me))
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "only administrators moderate a call");
            if (!chat->member(req->user_id()))
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "not a member of this chat");
            if (!m_config.configured())
                return grpc::Status::OK; // no room service: nobody is in a room to act on
            // The action is chosen by the suffix of the method name passed in; any other name
            // means mute.
            const bool kick = std::string_view(method).ends_with("KickParticipant");
            const int status = postRoomAdmin(m_config, req->room(), kick ? "RemoveParticipant" : "MutePublishedTrack",
                kick ? nlohmann::ordered_json{{"room", req->room()}, {"identity", req->user_id()}}
                     : nlohmann::ordered_json{{"room", req->room()}, {"identity", req->user_id()}, {"muted", true}});
            if (status == 404)
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "not in the call");
            // Covers 0 from a failed exchange as well as other replies such as 401 or 500.
            if (status != 200)
                return grpc::Status(grpc::StatusCode::UNAVAILABLE, "the room service did not answer");
            return grpc::Status::OK;
        });
}

CallServiceImpl::Reactor *CallServiceImpl::KickParticipant(
    Context *ctx, const talvik::ModerateRequest *req, talvik::ModerateResponse *)
{
    // This string also selects the removal in moderate, so its ending must stay in step with the
    // test there.
    return moderate(ctx, req, "CallService/KickParticipant");
}

CallServiceImpl::Reactor *CallServiceImpl::MuteParticipant(
    Context *ctx, const talvik::ModerateRequest *req, talvik::ModerateResponse *)
{
    return moderate(ctx, req, "CallService/MuteParticipant");
}

} // namespace localservice
