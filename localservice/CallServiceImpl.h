#pragma once

#include "calls.grpc.pb.h"

#include <cstdint>
#include <string>

namespace localservice {

class LocalService;

// Where the room service is and the key pair its access tokens are signed with. Empty fields are read from
// TALVIK_ROOM_URL, TALVIK_ROOM_API_KEY and TALVIK_ROOM_API_SECRET; without all three calls are not configured.
struct RoomServiceConfig
{
    std::string url;
    std::string apiKey;
    std::string apiSecret;

    bool configured() const { return !url.empty() && !apiKey.empty() && !apiSecret.empty(); }
    // The given fields, the missing ones from the environment.
    static RoomServiceConfig resolve(RoomServiceConfig given);
};

// The room service's access token: a JWT signed with HMAC-SHA256 by the API secret, issued by the API key,
// for one identity in one room, valid from `nowSeconds` - 10 s for `ttlSeconds`.
std::string roomAccessToken(const RoomServiceConfig &config, const std::string &room, const std::string &identity,
    const std::string &name, std::int64_t nowSeconds, std::int64_t ttlSeconds = 6 * 3600);

// Calls: the room service's access token for a member of the chat whose room it is, and kicking and muting
// a participant by an administrator of that chat.
class CallServiceImpl final : public talvik::CallService::CallbackService
{
public:
    CallServiceImpl(LocalService &service, RoomServiceConfig config);

    using Reactor = grpc::ServerUnaryReactor;
    using Context = grpc::CallbackServerContext;

    Reactor *GetToken(Context *, const talvik::TokenRequest *, talvik::TokenResponse *) override;
    Reactor *KickParticipant(Context *, const talvik::ModerateRequest *, talvik::ModerateResponse *) override;
    Reactor *MuteParticipant(Context *, const talvik::ModerateRequest *, talvik::ModerateResponse *) override;

private:
    Reactor *moderate(Context *ctx, const talvik::ModerateRequest *req, const char *method);

    LocalService &m_service;
    RoomServiceConfig m_config;
};

} // namespace localservice
