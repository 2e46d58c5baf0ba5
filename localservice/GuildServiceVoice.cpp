// Voice channels of the local service's guilds: who is in which channel, their mute, deafen and screen
// flags, and the room service's token for a channel's room "talvik-vc-<channel id>". Presence lives in
// memory only; every change goes to the guild's members as a "voice" event.
#include "localservice/CallServiceImpl.h"
#include "localservice/GuildServiceImpl.h"
#include "localservice/Limits.h"
#include "localservice/LocalService.h"
#include "localservice/State.h"
#include "localservice/Store.h"

#include <algorithm>

namespace localservice {

namespace {

// The voice channel of a request: the caller must be a member of its guild, and the channel a voice channel.
grpc::Status findVoiceChannel(
    State &state, const std::string &guildId, const std::string &channelId, const Caller &caller, StoredGuild *&guild)
{
    // Set before the checks, so after a refusal it may be null or point to a guild the caller is
    // not in. Callers use it only once the status is OK.
    guild = state.guild(guildId);
    // An unknown guild and one the caller does not belong to get the same answer, so an outsider
    // cannot learn from it which guild ids exist.
    if (!guild || !guild->member(caller.userId))
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "guild not found");
    const GuildChannelRecord *channel = guild->channel(channelId);
    // A text channel is refused just like an unknown one, so no presence can be recorded in a
    // channel of another kind.
    if (!channel || channel->kind != "guild_voice")
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "voice channel not found");
    return grpc::Status::OK;
}

// Checks the guild id first and reports only the first failure; the channel id is not looked at
// when the guild id is refused.
grpc::Status checkIds(const std::string &guildId, const std::string &channelId)
{
    if (auto s = checkField("guild_id", guildId, limits::kId); !s.ok())
        return s;
    return checkField("channel_id", channelId, limits::kId);
}

} // namespace

// Builds the one form of a presence that both the live event and the guild snapshot use. The
// presence does not store `present`: the caller passes false for an entry it has just removed.
talvik::VoiceState GuildServiceImpl::voiceView(State &state, const StoredGuild &g, const VoicePresence &p, bool present)
{
    talvik::VoiceState v;
    v.set_guild_id(g.id);
    v.set_channel_id(p.channelId);
    v.set_user_id(p.userId);
    v.set_present(present);
    v.set_muted(p.muted);
    v.set_deafened(p.deafened);
    v.set_streaming(p.streaming);
    // Name and avatar are read from the account at each call, not kept in the presence. Without an
    // account they stay at their defaults and the ids still go out.
    if (const Account *a = state.account(p.userId)) {
        v.set_name(a->name);
        v.set_avatar(a->avatar);
        v.set_avatar_url(a->avatarUrl);
    }
    return v;
}

// Builds the view once and copies it into one envelope per guild member, since each delivery owns
// its envelope. No client is excepted, so the user whose state changed gets the event too. The
// caller must hold the store lock.
void GuildServiceImpl::announceVoice(State &state, const StoredGuild &g, const VoicePresence &p, bool present)
{
    const talvik::VoiceState v = voiceView(state, g, p, present);
    std::vector<Hub::Delivery> deliveries;
    for (const auto &m : g.members) {
        talvik::Envelope e;
        e.set_type("voice");
        e.set_guild_id(g.id);
        *e.mutable_voice_state() = v;
        deliveries.push_back({m.userId, std::move(e), {}});
    }
    m_service.publishLocked(std::move(deliveries));
}

void GuildServiceImpl::addVoiceStates(State &state, const StoredGuild &g, talvik::GuildResponse &out) const
{
    // Uses find() because this method is const, and reading a snapshot should not create an empty
    // room as operator[] would.
    const auto it = m_voice.find(g.id);
    if (it == m_voice.end())
        return;
    for (const VoicePresence &p : it->second)
        *out.add_voice_states() = voiceView(state, g, p, true);
}

// Matches by user alone, whatever the channel, and does nothing when the user is not in voice
// here. One erase is enough because JoinVoice keeps at most one entry per user in a guild.
void GuildServiceImpl::dropVoicePresence(State &state, const StoredGuild &g, const std::string &userId)
{
    std::vector<VoicePresence> &room = m_voice[g.id];
    const auto it = std::find_if(room.begin(), room.end(), [&](const VoicePresence &p) { return p.userId == userId; });
    if (it == room.end())
        return;
    // Copied before the erase, which destroys the entry, because the announcement still needs its
    // channel and flags.
    const VoicePresence gone = *it;
    room.erase(it);
    announceVoice(state, g, gone, false);
}

// Works by session, not by user: if another session has since joined, JoinVoice moved the presence
// to it, and the end of the old session leaves the user in the room.
void GuildServiceImpl::dropSessionVoice(State &state, const std::string &sessionId)
{
    for (auto &[guildId, room] : m_voice) {
        const auto it
            = std::find_if(room.begin(), room.end(), [&](const VoicePresence &p) { return p.sessionId == sessionId; });
        if (it == room.end())
            continue;
        // The room already exists under this key, so the lookup inside dropVoicePresence adds
        // nothing to the map being walked. If the guild is gone there is nobody to tell, and the
        // entry is just erased.
        if (const StoredGuild *g = state.guild(guildId))
            dropVoicePresence(state, *g, it->userId);
        else
            room.erase(it);
    }
}

// Refuses before it changes anything, then ends old presences, records the new one and answers
// with the room token. Joining again is allowed and yields a fresh token without a second event.
GuildServiceImpl::Reactor *GuildServiceImpl::JoinVoice(
    Context *ctx, const talvik::JoinVoiceRequest *req, talvik::JoinVoiceResponse *resp)
{
    return answerAs(
        m_service, ctx, "GuildService/JoinVoice", [&] { return checkIds(req->guild_id(), req->channel_id()); },
        [&](const Caller &caller, State &state) {
            StoredGuild *g = nullptr;
            if (auto s = findVoiceChannel(state, req->guild_id(), req->channel_id(), caller, g); !s.ok())
                return s;
            if (!g->can(caller.userId, guildbits::kConnect))
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "connecting is not allowed");
            // One voice channel at a time in all guilds: a join elsewhere ends the old presence.
            for (const auto &other : state.guilds)
                if (other.id != g->id)
                    dropVoicePresence(state, other, caller.userId);
            // Creates an empty room on the first join. The reference stays good across
            // dropVoicePresence, which erases from this same vector; only iterators into it are
            // lost.
            std::vector<VoicePresence> &room = m_voice[g->id];
            auto it = std::find_if(
                room.begin(), room.end(), [&](const VoicePresence &p) { return p.userId == caller.userId; });
            if (it != room.end() && it->channelId != req->channel_id()) {
                // Moving from channel A to B in one guild sends two events, A with present=false
                // and then B with present=true. The erase invalidates `it`, so it is set to end()
                // and the branch below adds a new entry.
                dropVoicePresence(state, *g, caller.userId);
                it = room.end();
            }
            if (it == room.end()) {
                // The three flags are not given and start as false, so a move to another channel
                // also resets mute, deafen and streaming.
                room.push_back({req->channel_id(), caller.userId, caller.sessionId});
                announceVoice(state, *g, room.back(), true);
            } else {
                it->sessionId = caller.sessionId; // the session that joined last holds the presence
            }
            const RoomServiceConfig config = RoomServiceConfig::resolve(
                {m_service.options().roomUrl, m_service.options().roomApiKey, m_service.options().roomApiSecret});
            resp->set_configured(config.configured());
            // Without a configured room service the join still succeeds: the presence stands and
            // was announced, and the client gets configured=false with no URL or token.
            if (!config.configured())
                return grpc::Status::OK;
            const Account *account = state.account(caller.userId);
            resp->set_url(config.url);
            resp->set_token(roomAccessToken(config, "talvik-vc-" + req->channel_id(), caller.userId,
                account ? account->name : std::string(), Store::nowSeconds()));
            return grpc::Status::OK;
        });
}

GuildServiceImpl::Reactor *GuildServiceImpl::UpdateVoiceState(
    Context *ctx, const talvik::UpdateVoiceStateRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "GuildService/UpdateVoiceState", [&] { return checkIds(req->guild_id(), req->channel_id()); },
        [&](const Caller &caller, State &state) {
            StoredGuild *g = nullptr;
            if (auto s = findVoiceChannel(state, req->guild_id(), req->channel_id(), caller, g); !s.ok())
                return s;
            std::vector<VoicePresence> &room = m_voice[g->id];
            const auto it = std::find_if(room.begin(), room.end(),
                [&](const VoicePresence &p) { return p.userId == caller.userId && p.channelId == req->channel_id(); });
            if (it == room.end())
                return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "not in this voice channel");
            // All three flags are overwritten from the request, so a client must send its full
            // state: one that sets only `muted` also turns `deafened` and `streaming` off.
            it->muted = req->muted();
            it->deafened = req->deafened();
            it->streaming = req->streaming();
            announceVoice(state, *g, *it, true);
            return grpc::Status::OK;
        });
}

GuildServiceImpl::Reactor *GuildServiceImpl::LeaveVoice(
    Context *ctx, const talvik::LeaveVoiceRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "GuildService/LeaveVoice", [&] { return checkIds(req->guild_id(), req->channel_id()); },
        [&](const Caller &caller, State &state) {
            StoredGuild *g = nullptr;
            if (auto s = findVoiceChannel(state, req->guild_id(), req->channel_id(), caller, g); !s.ok())
                return s;
            const std::vector<VoicePresence> &room = m_voice[g->id];
            // The channel must match too, because dropVoicePresence looks only at the user. A late
            // leave for channel A, sent after a move to B, would otherwise end the presence in B.
            const bool here = std::any_of(room.begin(), room.end(),
                [&](const VoicePresence &p) { return p.userId == caller.userId && p.channelId == req->channel_id(); });
            if (here)
                dropVoicePresence(state, *g, caller.userId);
            // Leaving a channel the user is not in also succeeds, so a repeated leave does no harm
            // and sends no second event.
            return grpc::Status::OK;
        });
}

} // namespace localservice
