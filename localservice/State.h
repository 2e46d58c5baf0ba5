#pragma once

#include "localservice/GuildRecords.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace localservice {

using Json = nlohmann::ordered_json;

// Every record compares whole (`==`): the journal finds what a commit changed against its last copy of each.
struct Account
{
    std::string id;
    std::string name;
    std::string email;
    std::string username;
    std::string avatar; // gradient text
    std::string initials;
    std::string bio;
    std::string passwordHash; // "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"
    std::string totpSecret; // base32; empty when TOTP is off
    std::string totpPending; // base32 secret handed out by EnrollTotp, waiting for its first code
    std::string avatarUrl;
    std::string bannerUrl;
    std::string banner;
    std::string accent;
    bool emailVerified = true;
    std::int64_t writeUntilMs = 0; // may not write before this time
    // Moderation: limited until this time (the session stays), or banned for good (sessions end).
    std::int64_t banUntilMs = 0;
    bool bannedForever = false;
    // Staff: the capability mask; a staff administrator may do everything and grant masks.
    std::int64_t staffMask = 0;
    bool staffAdmin = false;
    bool verifiedMark = false; // the verification mark staff give
    std::int64_t createdAt = 0;
    std::string settingsJson = "{}";
    std::vector<std::string> blocked;
    // Media, GIFs and polls: the favourite GIFs as GifData JSON texts, newest first.
    std::vector<std::string> favoriteGifs;

    bool operator==(const Account &) const = default;
};

struct Session
{
    std::string id;
    std::string tokenHash; // SHA-256 of the bearer token, hex
    std::string userId;
    std::string device;
    std::string platform;
    std::string appVersion;
    std::string ip; // the peer address at sign-in, for the staff dossier
    std::int64_t createdAt = 0;
    std::int64_t lastSeen = 0;

    bool operator==(const Session &) const = default;
};

struct Member
{
    std::string userId;
    std::string role = "member"; // "owner", "admin" or "member"
    std::int64_t readSeq = 0;
    bool pin = false;
    bool mute = false;
    bool archived = false;
    bool unreadMark = false; // marked unread by hand
    std::string draft;
    // Administration: an admin's rights mask, title and anonymity; a restriction's end (Unix ms,
    // kForever for none) and the permissions it leaves.
    std::int64_t rights = 0;
    std::string title;
    bool anon = false;
    std::int64_t restrictedUntil = 0;
    std::int64_t restrictedPerms = 0;

    static constexpr std::int64_t kForever = 253402300799000; // 9999-12-31, never reached

    static Member of(std::string userId, std::string role)
    {
        Member m;
        m.userId = std::move(userId);
        m.role = std::move(role);
        return m;
    }

    bool operator==(const Member &) const = default;
};

struct StoredReaction
{
    std::string emoji;
    std::vector<std::string> userIds; // in the order they reacted

    bool operator==(const StoredReaction &) const = default;
};

struct StoredMessage
{
    std::string id;
    std::int64_t seq = 0;
    std::string senderId;
    std::string text;
    std::int64_t timeUnix = 0;
    bool edited = false;
    std::string replyMsgId;
    std::string replyName;
    std::string replyText;
    std::string forwardFromName;
    std::string forwardFromId;
    std::string sticker;
    std::vector<StoredReaction> reactions;
    // Media, GIFs and polls: the sent parts (photo flag, media list, GIF, attachment card, poll without its
    // votes) as the JSON form of a wire message, and the poll's voters per option id.
    std::string parts;
    std::map<std::string, std::vector<std::string>> pollVotes;
    bool pollClosed = false;
    // A voice ("voice") or round ("circle") note: the upload's path, its length, waveform or frame shape.
    std::string noteKind;
    std::string noteUrl;
    std::string noteDur;
    std::vector<double> noteWave;
    std::string noteShape;
    // A comment of a channel post's thread: the root message it answers; a root names its post.
    std::string threadRootId;
    std::string discussionPostId;
    // The sender's client id of the message: a send repeated with it is answered with this message.
    std::string clientId;

    bool operator==(const StoredMessage &) const = default;
};

// Administration: an invite link and one entry of the recent actions log.
struct StoredInvite
{
    std::string token;
    std::string creatorId;
    std::int64_t createdAt = 0; // Unix ms
    std::int64_t expiresAt = 0; // Unix ms; 0 = never
    std::int32_t usageLimit = 0; // 0 = unlimited
    std::int32_t uses = 0;
    bool revoked = false;

    bool operator==(const StoredInvite &) const = default;
};

struct StoredAdminAction
{
    std::string actorId;
    std::string action;
    std::string targetId;
    std::string detail;
    std::int64_t at = 0; // Unix ms

    bool operator==(const StoredAdminAction &) const = default;
};

// A post suggested to a channel, waiting for its admins.
struct StoredSuggestion
{
    std::string id;
    std::string authorId;
    std::string text;
    std::int64_t createdAt = 0;

    bool operator==(const StoredSuggestion &) const = default;
};

struct StoredChat
{
    std::string id;
    std::string kind; // "" (direct), "group" or "channel"
    std::string name;
    std::string description;
    std::string avatar;
    std::string ownerId;
    std::vector<Member> members;
    std::int32_t slowmodeSeconds = 0;
    std::string pinnedMessageId;
    std::int64_t nextSeq = 1;
    std::int64_t createdAt = 0;
    std::vector<StoredMessage> messages; // by seq, oldest first
    std::vector<StoredSuggestion> suggestions; // waiting, oldest first
    // Administration: the public tag, the photo, what ordinary members may do (the permission bits), the
    // settings, the linked discussion group, the banned users, the invite links and the actions log.
    std::string username;
    std::string avatarUrl;
    std::int64_t defaultPerms = 255;
    std::int32_t autodeleteDays = 0;
    bool historyVisible = true;
    bool membersHidden = false;
    bool signMessages = false;
    bool callsDisabled = false;
    std::string linkedChatId;
    std::vector<std::string> banned;
    std::vector<StoredInvite> invites; // oldest first
    std::vector<StoredAdminAction> actions; // oldest first, the latest kMaxActions
    static constexpr std::size_t kMaxActions = 200;
    // Counts changes to stored messages other than appending (edits, deletions, reactions), so a
    // save can copy just the new messages when there were none; not saved.
    std::uint64_t rewrites = 0;
    // The messages changed other than by appending since the journal last looked (not saved); a
    // rewrite that names none makes the journal take the whole history.
    std::vector<std::string> touched;

    // Notes an edit, deletion or reaction of one message.
    void rewrote(const std::string &messageId)
    {
        ++rewrites;
        touched.push_back(messageId);
    }

    Member *member(const std::string &userId);
    const Member *member(const std::string &userId) const;
    StoredMessage *message(const std::string &messageId);

    bool operator==(const StoredChat &) const = default;
};

// A challenge waiting for a code: e-mail verification, password reset or the TOTP step of a sign-in.
struct Challenge
{
    std::string id;
    std::string kind; // "email", "reset" or "totp"
    std::string userId;
    std::string code; // empty for "totp"
    std::int64_t expiresAt = 0; // Unix seconds
    int attempts = 0;

    bool operator==(const Challenge &) const = default;
};

// A user's encrypted backup: the sealed identity and the sealed texts of opened messages, kept as
// the service got them (hex encoded).
struct Vault
{
    std::string id; // the user's id
    std::string identity;
    std::map<std::string, std::string> history; // message id -> sealed blob

    static constexpr std::size_t kMaxEntries = 100000;

    bool operator==(const Vault &) const = default;
};

// A moderation case: the reports against one target merged, its claim, measure and appeal.
struct StaffCase
{
    std::string id;
    std::string kind; // "message", "chat" or "user"
    std::string targetId;
    std::string chatId;
    std::string category;
    std::string snapshot;
    std::string note;
    std::vector<std::string> reporterIds;
    std::string accusedId;
    std::string status = "open"; // "open", "appeal" or "closed"
    std::string resolution; // "", "action" or "clear": what reporters see
    std::string claimedBy;
    std::int64_t claimedUntil = 0; // ms
    std::string reply; // to the reporters
    std::string action; // the measure taken
    std::int64_t actionUntil = 0; // ms; 0 for none or for good
    std::string rule;
    std::string appeal;
    std::string appealReply;
    bool lifted = false;
    std::int64_t actionAt = 0; // ms
    std::int64_t createdAt = 0; // ms
    std::int64_t updatedAt = 0; // ms

    bool operator==(const StaffCase &) const = default;
};

// One entry of the staff journal.
struct StaffAct
{
    std::string id;
    std::string actorId;
    std::string caseId;
    std::string action;
    std::string targetId;
    std::int64_t at = 0; // ms
    std::string reply;
    std::string rule;
    std::string appeal;
    std::string appealReply;
    std::int64_t actionUntil = 0;

    bool operator==(const StaffAct &) const = default;
};

// One change of a staff mask.
struct StaffGrant
{
    std::string id;
    std::string actorId;
    std::string targetId;
    std::int64_t before = 0;
    std::int64_t after = 0;
    std::int64_t at = 0; // ms

    bool operator==(const StaffGrant &) const = default;
};

struct State
{
    std::vector<Account> accounts;
    std::vector<Session> sessions;
    std::vector<StoredChat> chats;
    std::vector<Challenge> challenges;
    std::vector<Vault> vaults;
    std::vector<StaffCase> cases;
    std::vector<StaffAct> staffActs;
    std::vector<StaffGrant> staffGrants;
    // Guilds: their channels' messages live in chats of the same ids.
    std::vector<StoredGuild> guilds;
    std::int64_t nextId = 1;
    std::uint64_t vaultChanges = 0; // counts changes to `vaults` (not saved)
    std::set<std::string> online; // users with a live stream open (not saved)

    Account *account(const std::string &id);
    Account *accountByEmail(const std::string &email);
    StoredChat *chat(const std::string &id);
    StaffCase *staffCase(const std::string &id);
    Vault *vault(const std::string &userId);
    StoredGuild *guild(const std::string &id);
    std::string newId(const std::string &prefix) { return prefix + std::to_string(nextId++); }
};

Json toJson(const State &state);
// Throws std::runtime_error with the reason when the record is not a valid state.
State stateFromJson(const Json &json);

// One record of the state file and back; the readers throw nlohmann's errors on bad input.
Json accountJson(const Account &account);
Account accountFrom(const Json &json);
Json sessionJson(const Session &session);
Session sessionFrom(const Json &json);
Json challengeJson(const Challenge &challenge);
Challenge challengeFrom(const Json &json);
Json vaultJson(const Vault &vault);
Vault vaultFrom(const Json &json);
Json messageJson(const StoredMessage &message);
StoredMessage messageFrom(const Json &json);
Json staffCaseJson(const StaffCase &c);
StaffCase staffCaseFrom(const Json &json);
Json staffActJson(const StaffAct &a);
StaffAct staffActFrom(const Json &json);
Json staffGrantJson(const StaffGrant &g);
StaffGrant staffGrantFrom(const Json &json);
// A chat with its messages, or only its own fields (`withMessages` false; read back with none).
Json chatJson(const StoredChat &chat, bool withMessages = true);
StoredChat chatFrom(const Json &json);

// The emoji status others see: "emojiStatus" of the account's settings text (empty when none or unreadable).
std::string emojiStatusOf(const Account &account);
// The pinned profile track of the account's settings as a card carries it: "<address>\n<title>"; empty when none.
std::string profileMusicOf(const Account &account);

} // namespace localservice
