#pragma once

#include "localservice/State.h"

#include <cstdint>
#include <string>

namespace localservice {

// Rights of chat administration. Admin rights: 1 change info, 2 delete others' messages, 4 ban and
// restrict, 8 pin, 16 invite and manage links, 32 appoint admins, 64 post in a channel, 128 edit others'
// posts. Member permissions: 1 write, 2 media, 4 stickers and GIFs, 8 polls, 16 links, 32 add members,
// 64 pin, 128 change info.
namespace adminbits {
inline constexpr std::int64_t kChangeInfo = 1;
inline constexpr std::int64_t kDeleteOthers = 2;
inline constexpr std::int64_t kBan = 4;
inline constexpr std::int64_t kPin = 8;
inline constexpr std::int64_t kInvite = 16;
inline constexpr std::int64_t kAppoint = 32;
inline constexpr std::int64_t kAllRights = 255;
inline constexpr std::int64_t kAllPerms = 255;
inline constexpr std::int64_t kWrite = 1;
inline constexpr std::int64_t kAddMembers = 32;
inline constexpr std::int64_t kMemberPin = 64;
} // namespace adminbits

bool ownsChat(const StoredChat &chat, const Member &member);
// The admin rights the member holds: every right for the owner, none for an ordinary member.
std::int64_t adminRightsOf(const StoredChat &chat, const Member &member);
bool hasRight(const StoredChat &chat, const Member &member, std::int64_t bit);
// The end of the member's restriction while it lasts, else 0.
std::int64_t activeRestriction(const Member &member, std::int64_t nowMs);
// What the member may do as an ordinary member: the chat's defaults, narrowed by a restriction; every
// permission for admins.
std::int64_t memberPermsOf(const StoredChat &chat, const Member &member, std::int64_t nowMs);
// The log keeps the latest entries only.
void logAdminAction(StoredChat &chat, const std::string &actorId, const std::string &action,
    const std::string &targetId, const std::string &detail = {});

// Whether a public tag is free for the chat (its own tag counts as free); compared without case.
bool tagAvailable(const State &state, const std::string &tag, const std::string &chatId);
// The chat an invite token opens and the link when the token is one (nullptr for a chat's id or tag);
// nullptr when nothing usable matches: a revoked, expired or used-up link opens nothing.
StoredChat *chatOfInvite(State &state, const std::string &token, StoredInvite *&invite);

} // namespace localservice
