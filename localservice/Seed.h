#pragma once

#include "localservice/State.h"

#include "chat.pb.h"

#include <array>
#include <string>
#include <vector>

namespace localservice {

struct SeedAccount
{
    std::string id;
    std::string name;
    std::string email;
    std::string username;
    std::string password;
    std::string totpSecret; // base32; empty when the account has no TOTP
};

// The three accounts of the seeded world; `passwords` replaces the default passwords when it holds three.
std::vector<SeedAccount> seedAccounts(const std::vector<std::string> &passwords = {});

// The seeded staff: a staff administrator, a moderator with every capability (mask 1023) and one who
// may only work the queue (mask 1).
struct SeedStaff
{
    SeedAccount account;
    bool admin = false;
    std::int64_t mask = 0;
};
std::vector<SeedStaff> seedStaff();

// Ids of the seeded chats.
namespace seedchats {
inline constexpr const char *kAnnaBoris = "dm_u1_u2";
inline constexpr const char *kAnnaVera = "dm_u1_u3";
inline constexpr const char *kBorisVera = "dm_u2_u3";
inline constexpr const char *kGroup = "g4";
inline constexpr const char *kChannel = "c5";
inline constexpr const char *kLongHistory = "g6";
inline constexpr int kLongHistoryCount = 10000;
// The channel's discussion group: the comments of its second newest post live there.
inline constexpr const char *kDiscussion = "g_comments";
inline constexpr int kCommentedPost = 199; // the post "(#199)"
inline constexpr int kSeedComments = 3;
} // namespace seedchats

// The preview card of a link of the seeded messages; false for any other address. Nothing is fetched: the
// service stands alone.
bool seededLinkPreview(const std::string &url, talvik::LinkPreview &out);

// The deterministic world: the accounts, three direct chats, a group of all three, a channel with
// posts, about 2,000 messages with replies, forwards, reactions and inline mark-up, the channel's
// discussion group with the comments of one post, and a chat of 10,000 messages. The same every time, apart from
// password salts.
State seedWorld(const std::vector<SeedAccount> &accounts);

} // namespace localservice
