/*
 * Turns the in-memory state into one JSON document and back, and finds records in it by id. toJson
 * hands the records to their writers; stateFromJson checks the version, then rebuilds the lists
 * through the matching readers. A writer and its reader share key names by hand, so a new field
 * must go into both or it is lost on the next load. Readers demand the keys a record can't do
 * without and give others a default, so records from before such a key still load. The finders
 * return a pointer into a vector, valid until that vector grows or loses elements.
 */
#include "localservice/State.h"

#include "localservice/ChatServiceNotes.h"

#include <algorithm>
#include <stdexcept>

namespace localservice {

Member *StoredChat::member(const std::string &userId)
{
    const auto it = std::find_if(members.begin(), members.end(), [&](const Member &m) { return m.userId == userId; });
    return it == members.end() ? nullptr : &*it;
}

const Member *StoredChat::member(const std::string &userId) const
{
    // The cast only serves to share the search: the other overload changes nothing in the chat,
    // and its result goes back to the caller as a pointer to const.
    return const_cast<StoredChat *>(this)->member(userId);
}

StoredMessage *StoredChat::message(const std::string &messageId)
{
    // The scan starts at the oldest message, so finding a recent one in a long chat walks nearly
    // the whole history.
    const auto it
        = std::find_if(messages.begin(), messages.end(), [&](const StoredMessage &m) { return m.id == messageId; });
    return it == messages.end() ? nullptr : &*it;
}

Account *State::account(const std::string &id)
{
    const auto it = std::find_if(accounts.begin(), accounts.end(), [&](const Account &a) { return a.id == id; });
    return it == accounts.end() ? nullptr : &*it;
}

// Only the address passed in is lower-cased; stored ones are compared as they are. Accounts must
// therefore keep their email in lower case: one stored with a capital letter is not found,
// whatever spelling is asked for.
Account *State::accountByEmail(const std::string &email)
{
    std::string lower = email;
    // tolower needs a value in the range of unsigned char; a plain char can be negative for
    // non-ASCII bytes, which is undefined behaviour.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const auto it = std::find_if(accounts.begin(), accounts.end(), [&](const Account &a) { return a.email == lower; });
    return it == accounts.end() ? nullptr : &*it;
}

StoredChat *State::chat(const std::string &id)
{
    const auto it = std::find_if(chats.begin(), chats.end(), [&](const StoredChat &c) { return c.id == id; });
    return it == chats.end() ? nullptr : &*it;
}

StaffCase *State::staffCase(const std::string &id)
{
    const auto it = std::find_if(cases.begin(), cases.end(), [&](const StaffCase &c) { return c.id == id; });
    return it == cases.end() ? nullptr : &*it;
}

Vault *State::vault(const std::string &userId)
{
    const auto it = std::find_if(vaults.begin(), vaults.end(), [&](const Vault &v) { return v.id == userId; });
    return it == vaults.end() ? nullptr : &*it;
}

// The base keys are written for any message, the others only when they hold something, which keeps
// a plain message short. messageFrom reads an absent key back as empty or false.
Json messageJson(const StoredMessage &m)
{
    Json j = {{"id", m.id}, {"seq", m.seq}, {"sender", m.senderId}, {"text", m.text}, {"time", m.timeUnix}};
    if (m.edited)
        j["edited"] = true;
    // The message id decides: a quoted name or text without replyMsgId isn't saved. A forward, by
    // contrast, is saved when either its name or its id is set.
    if (!m.replyMsgId.empty())
        j["reply"] = {{"id", m.replyMsgId}, {"name", m.replyName}, {"text", m.replyText}};
    if (!m.forwardFromName.empty() || !m.forwardFromId.empty())
        j["fwd"] = {{"name", m.forwardFromName}, {"id", m.forwardFromId}};
    if (!m.sticker.empty())
        j["sticker"] = m.sticker;
    noteToJson(m, j);
    if (!m.reactions.empty()) {
        Json reacts = Json::array();
        for (const auto &r : m.reactions)
            reacts.push_back({{"e", r.emoji}, {"users", r.userIds}});
        j["reacts"] = std::move(reacts);
    }
    // parts already holds JSON text and goes in as a plain string, not as nested JSON; messageFrom
    // takes it back as that same string.
    if (!m.parts.empty())
        j["parts"] = m.parts;
    if (!m.pollVotes.empty())
        j["votes"] = m.pollVotes;
    if (m.pollClosed)
        j["pollClosed"] = true;
    if (!m.threadRootId.empty())
        j["thread"] = m.threadRootId;
    if (!m.discussionPostId.empty())
        j["post"] = m.discussionPostId;
    if (!m.clientId.empty())
        j["cid"] = m.clientId;
    return j;
}

// at() throws when a key is missing, while value() falls back to its default. value() still throws
// when the key is there with an unfitting type, null included. A message without id, seq or sender
// therefore stops the load.
StoredMessage messageFrom(const Json &j)
{
    StoredMessage m;
    m.id = j.at("id").get<std::string>();
    m.seq = j.at("seq").get<std::int64_t>();
    m.senderId = j.at("sender").get<std::string>();
    m.text = j.value("text", "");
    // The default's type sets the type read. A plain 0 would make value() return int, too narrow
    // for the 64-bit times and masks in these records: 1764547200000 ms doesn't fit in 32 bits.
    m.timeUnix = j.value("time", std::int64_t(0));
    m.edited = j.value("edited", false);
    if (const auto it = j.find("reply"); it != j.end()) {
        m.replyMsgId = it->value("id", "");
        m.replyName = it->value("name", "");
        m.replyText = it->value("text", "");
    }
    if (const auto it = j.find("fwd"); it != j.end()) {
        m.forwardFromName = it->value("name", "");
        m.forwardFromId = it->value("id", "");
    }
    m.sticker = j.value("sticker", "");
    noteFromJson(j, m);
    if (const auto it = j.find("reacts"); it != j.end()) {
        for (const auto &r : *it)
            m.reactions.push_back({r.at("e").get<std::string>(), r.at("users").get<std::vector<std::string>>()});
    }
    m.parts = j.value("parts", "");
    if (const auto it = j.find("votes"); it != j.end())
        m.pollVotes = it->get<std::map<std::string, std::vector<std::string>>>();
    m.pollClosed = j.value("pollClosed", false);
    m.threadRootId = j.value("thread", "");
    m.discussionPostId = j.value("post", "");
    m.clientId = j.value("cid", "");
    return m;
}

// The first block is written for any account, the later fields only when set. The password hash
// and TOTP secrets are included as stored, so this JSON is meant for the state file, not for
// clients.
Json accountJson(const Account &a)
{
    Json j = {{"id", a.id}, {"name", a.name}, {"email", a.email}, {"username", a.username}, {"avatar", a.avatar},
        {"initials", a.initials}, {"bio", a.bio}, {"password", a.passwordHash}, {"totp", a.totpSecret},
        {"verified", a.emailVerified}, {"writeUntil", a.writeUntilMs}, {"created", a.createdAt},
        {"settings", a.settingsJson}, {"blocked", a.blocked}};
    if (!a.favoriteGifs.empty())
        j["favoriteGifs"] = a.favoriteGifs;
    if (a.banUntilMs != 0)
        j["banUntil"] = a.banUntilMs;
    if (a.bannedForever)
        j["banned"] = true;
    if (a.staffMask != 0)
        j["staffMask"] = a.staffMask;
    if (a.staffAdmin)
        j["staffAdmin"] = true;
    if (a.verifiedMark)
        j["mark"] = true;
    // The list holds pointers so that no string is copied. Its pairs must share one type for the
    // braced list to compile, so only string fields can be added here.
    for (const auto &[key, value] : {std::pair{"totpPending", &a.totpPending}, std::pair{"avatarUrl", &a.avatarUrl},
             std::pair{"bannerUrl", &a.bannerUrl}, std::pair{"banner", &a.banner}, std::pair{"accent", &a.accent}}) {
        if (!value->empty())
            j[key] = *value;
    }
    return j;
}

Account accountFrom(const Json &a)
{
    Account x;
    x.id = a.at("id").get<std::string>();
    x.name = a.value("name", "");
    x.email = a.at("email").get<std::string>();
    x.username = a.value("username", "");
    x.avatar = a.value("avatar", "");
    x.initials = a.value("initials", "");
    x.bio = a.value("bio", "");
    x.passwordHash = a.at("password").get<std::string>();
    x.totpSecret = a.value("totp", "");
    // A record without this key counts as verified, like a new Account; a default of false would
    // turn such accounts into unverified ones on load.
    x.emailVerified = a.value("verified", true);
    x.writeUntilMs = a.value("writeUntil", std::int64_t(0));
    x.createdAt = a.value("created", std::int64_t(0));
    x.settingsJson = a.value("settings", "{}");
    x.blocked = a.value("blocked", std::vector<std::string>{});
    x.favoriteGifs = a.value("favoriteGifs", std::vector<std::string>{});
    x.totpPending = a.value("totpPending", "");
    x.avatarUrl = a.value("avatarUrl", "");
    x.bannerUrl = a.value("bannerUrl", "");
    x.banner = a.value("banner", "");
    x.accent = a.value("accent", "");
    x.banUntilMs = a.value("banUntil", std::int64_t(0));
    x.bannedForever = a.value("banned", false);
    x.staffMask = a.value("staffMask", std::int64_t(0));
    x.staffAdmin = a.value("staffAdmin", false);
    x.verifiedMark = a.value("mark", false);
    return x;
}

Json sessionJson(const Session &x)
{
    // nlohmann makes an object of a braced list when its items are pairs that start with a string;
    // an item of another shape would turn the whole list into an array.
    return {{"id", x.id}, {"tokenHash", x.tokenHash}, {"user", x.userId}, {"device", x.device},
        {"platform", x.platform}, {"version", x.appVersion}, {"created", x.createdAt}, {"lastSeen", x.lastSeen},
        {"ip", x.ip}};
}

Session sessionFrom(const Json &x)
{
    Session e;
    e.id = x.at("id").get<std::string>();
    e.tokenHash = x.at("tokenHash").get<std::string>();
    e.userId = x.at("user").get<std::string>();
    e.device = x.value("device", "");
    e.platform = x.value("platform", "");
    e.appVersion = x.value("version", "");
    e.createdAt = x.value("created", std::int64_t(0));
    e.lastSeen = x.value("lastSeen", std::int64_t(0));
    e.ip = x.value("ip", "");
    return e;
}

Json challengeJson(const Challenge &ch)
{
    return {{"id", ch.id}, {"kind", ch.kind}, {"user", ch.userId}, {"code", ch.code}, {"expires", ch.expiresAt},
        {"attempts", ch.attempts}};
}

Challenge challengeFrom(const Json &c)
{
    // Filled by position, so this list must follow the field order of Challenge: id, kind, userId,
    // code, expiresAt, attempts. Swapping two string fields in the struct would still compile and
    // silently mix up the values.
    return {c.at("id").get<std::string>(), c.at("kind").get<std::string>(), c.at("user").get<std::string>(),
        c.value("code", ""), c.value("expires", std::int64_t(0)), c.value("attempts", 0)};
}

Json vaultJson(const Vault &v)
{
    return {{"id", v.id}, {"identity", v.identity}, {"history", v.history}};
}

Vault vaultFrom(const Json &v)
{
    // Positional as well; history is a JSON object from message id to blob, and a vault without it
    // gets an empty map.
    return {v.at("id").get<std::string>(), v.value("identity", ""),
        v.value("history", std::map<std::string, std::string>{})};
}

namespace {

// The administration fields of a chat, written only when they differ from a new chat's.
void adminJson(const StoredChat &c, Json &j)
{
    Json a = Json::object();
    if (!c.username.empty())
        a["username"] = c.username;
    if (!c.avatarUrl.empty())
        a["avatarUrl"] = c.avatarUrl;
    // The defaults are spelled out three times: in StoredChat, here and in adminFrom. They must
    // change together, or a chat that left the key out comes back with another value. A chat with
    // 255 writes no defaultPerms, and reading puts 255 back.
    if (c.defaultPerms != 255)
        a["defaultPerms"] = c.defaultPerms;
    if (c.autodeleteDays != 0)
        a["autodelete"] = c.autodeleteDays;
    if (!c.historyVisible)
        a["historyVisible"] = false;
    if (c.membersHidden)
        a["membersHidden"] = true;
    if (c.signMessages)
        a["sign"] = true;
    if (c.callsDisabled)
        a["callsOff"] = true;
    if (!c.linkedChatId.empty())
        a["linked"] = c.linkedChatId;
    if (!c.banned.empty())
        a["banned"] = c.banned;
    if (!c.invites.empty()) {
        Json invites = Json::array();
        for (const auto &i : c.invites)
            invites.push_back({{"token", i.token}, {"creator", i.creatorId}, {"created", i.createdAt},
                {"expires", i.expiresAt}, {"limit", i.usageLimit}, {"uses", i.uses}, {"revoked", i.revoked}});
        a["invites"] = std::move(invites);
    }
    if (!c.actions.empty()) {
        Json actions = Json::array();
        for (const auto &e : c.actions)
            actions.push_back({{"actor", e.actorId}, {"action", e.action}, {"target", e.targetId}, {"detail", e.detail},
                {"at", e.at}});
        a["actions"] = std::move(actions);
    }
    if (!a.empty())
        j["admin"] = std::move(a);
}

// x must be a freshly made chat: without "admin" its fields are left as they are, and invites and
// actions are appended to what it already holds.
void adminFrom(const Json &c, StoredChat &x)
{
    const auto it = c.find("admin");
    if (it == c.end())
        return;
    const Json &a = *it;
    x.username = a.value("username", "");
    x.avatarUrl = a.value("avatarUrl", "");
    x.defaultPerms = a.value("defaultPerms", std::int64_t(255));
    x.autodeleteDays = a.value("autodelete", 0);
    x.historyVisible = a.value("historyVisible", true);
    x.membersHidden = a.value("membersHidden", false);
    x.signMessages = a.value("sign", false);
    x.callsDisabled = a.value("callsOff", false);
    x.linkedChatId = a.value("linked", "");
    x.banned = a.value("banned", std::vector<std::string>{});
    if (const auto i = a.find("invites"); i != a.end()) {
        // Only the token is required. An invite that lacks "expires" and "limit" gets 0 for both,
        // which means it never runs out and has no usage limit. The values go in by position, in
        // the field order of StoredInvite.
        for (const auto &v : *i)
            x.invites.push_back({v.at("token").get<std::string>(), v.value("creator", ""),
                v.value("created", std::int64_t(0)), v.value("expires", std::int64_t(0)), v.value("limit", 0),
                v.value("uses", 0), v.value("revoked", false)});
    }
    if (const auto e = a.find("actions"); e != a.end()) {
        for (const auto &v : *e)
            x.actions.push_back({v.value("actor", ""), v.value("action", ""), v.value("target", ""),
                v.value("detail", ""), v.value("at", std::int64_t(0))});
    }
}

} // namespace

// Without messages the key is left out rather than written as an empty list, so a reader can tell
// a chat's own fields from a chat with no history; stateFromJson relies on that difference.
Json chatJson(const StoredChat &c, bool withMessages)
{
    Json members = Json::array();
    for (const auto &m : c.members) {
        members.push_back({{"user", m.userId}, {"role", m.role}, {"readSeq", m.readSeq}, {"pin", m.pin},
            {"mute", m.mute}, {"archived", m.archived}, {"draft", m.draft}});
        // members.back() is the entry just pushed, so these optional keys must be added before the
        // next member is.
        if (m.unreadMark)
            members.back()["marked"] = true;
        if (m.rights != 0 || !m.title.empty() || m.anon)
            members.back()["admin"] = {{"rights", m.rights}, {"title", m.title}, {"anon", m.anon}};
        // The end time decides: the permissions are saved only while restrictedUntil isn't 0.
        // Member::kForever is an ordinary non-zero end here, so a lasting restriction is written
        // like a timed one.
        if (m.restrictedUntil != 0)
            members.back()["restricted"] = {{"until", m.restrictedUntil}, {"perms", m.restrictedPerms}};
    }
    Json j = {{"id", c.id}, {"kind", c.kind}, {"name", c.name}, {"description", c.description}, {"avatar", c.avatar},
        {"owner", c.ownerId}, {"slowmode", c.slowmodeSeconds}, {"pinned", c.pinnedMessageId}, {"nextSeq", c.nextSeq},
        {"created", c.createdAt}, {"members", std::move(members)}};
    if (!c.suggestions.empty()) {
        Json suggestions = Json::array();
        for (const auto &sg : c.suggestions)
            suggestions.push_back(
                {{"id", sg.id}, {"author", sg.authorId}, {"text", sg.text}, {"created", sg.createdAt}});
        j["suggestions"] = std::move(suggestions);
    }
    adminJson(c, j);
    if (withMessages) {
        Json messages = Json::array();
        for (const auto &m : c.messages)
            messages.push_back(messageJson(m));
        j["messages"] = std::move(messages);
    }
    return j;
}

StoredChat chatFrom(const Json &c)
{
    StoredChat x;
    x.id = c.at("id").get<std::string>();
    x.kind = c.value("kind", "");
    x.name = c.value("name", "");
    x.description = c.value("description", "");
    x.avatar = c.value("avatar", "");
    x.ownerId = c.value("owner", "");
    x.slowmodeSeconds = c.value("slowmode", 0);
    x.pinnedMessageId = c.value("pinned", "");
    // Required, since new messages take their seq from nextSeq: falling back to 1 in a chat with
    // 600 messages would hand out the numbers 1 to 600 again.
    x.nextSeq = c.at("nextSeq").get<std::int64_t>();
    x.createdAt = c.value("created", std::int64_t(0));
    for (const auto &m : c.at("members")) {
        Member y;
        y.userId = m.at("user").get<std::string>();
        y.role = m.value("role", "member");
        y.readSeq = m.value("readSeq", std::int64_t(0));
        y.pin = m.value("pin", false);
        y.mute = m.value("mute", false);
        y.archived = m.value("archived", false);
        y.draft = m.value("draft", "");
        y.unreadMark = m.value("marked", false);
        if (const auto a = m.find("admin"); a != m.end()) {
            y.rights = a->value("rights", std::int64_t(0));
            y.title = a->value("title", "");
            y.anon = a->value("anon", false);
        } else if (y.role == "admin") {
            y.rights = 255; // stored before admins had rights of their own: they held them all
        }
        if (const auto r = m.find("restricted"); r != m.end()) {
            y.restrictedUntil = r->value("until", std::int64_t(0));
            y.restrictedPerms = r->value("perms", std::int64_t(0));
        }
        x.members.push_back(std::move(y));
    }
    // Absent messages are accepted here, for chats written with withMessages false; a caller that
    // needs them must check, as stateFromJson does.
    if (const auto it = c.find("messages"); it != c.end()) {
        for (const auto &m : *it)
            x.messages.push_back(messageFrom(m));
    }
    if (const auto it = c.find("suggestions"); it != c.end()) {
        for (const auto &sg : *it)
            x.suggestions.push_back({sg.at("id").get<std::string>(), sg.value("author", ""), sg.value("text", ""),
                sg.value("created", std::int64_t(0))});
    }
    adminFrom(c, x);
    return x;
}

// Unlike the account writer, this one writes the fields whether empty or not, so a case has the
// same keys at any stage.
Json staffCaseJson(const StaffCase &c)
{
    return {{"id", c.id}, {"kind", c.kind}, {"target", c.targetId}, {"chat", c.chatId}, {"category", c.category},
        {"snapshot", c.snapshot}, {"note", c.note}, {"reporters", c.reporterIds}, {"accused", c.accusedId},
        {"status", c.status}, {"resolution", c.resolution}, {"claimedBy", c.claimedBy},
        {"claimedUntil", c.claimedUntil}, {"reply", c.reply}, {"action", c.action}, {"actionUntil", c.actionUntil},
        {"rule", c.rule}, {"appeal", c.appeal}, {"appealReply", c.appealReply}, {"lifted", c.lifted},
        {"actionAt", c.actionAt}, {"created", c.createdAt}, {"updated", c.updatedAt}};
}

StaffCase staffCaseFrom(const Json &j)
{
    StaffCase c;
    c.id = j.at("id").get<std::string>();
    c.kind = j.value("kind", "");
    c.targetId = j.value("target", "");
    c.chatId = j.value("chat", "");
    c.category = j.value("category", "");
    c.snapshot = j.value("snapshot", "");
    c.note = j.value("note", "");
    c.reporterIds = j.value("reporters", std::vector<std::string>{});
    c.accusedId = j.value("accused", "");
    // Open is the starting status of a StaffCase, so a record without the key isn't taken for a
    // closed one.
    c.status = j.value("status", "open");
    c.resolution = j.value("resolution", "");
    c.claimedBy = j.value("claimedBy", "");
    c.claimedUntil = j.value("claimedUntil", std::int64_t(0));
    c.reply = j.value("reply", "");
    c.action = j.value("action", "");
    c.actionUntil = j.value("actionUntil", std::int64_t(0));
    c.rule = j.value("rule", "");
    c.appeal = j.value("appeal", "");
    c.appealReply = j.value("appealReply", "");
    c.lifted = j.value("lifted", false);
    c.actionAt = j.value("actionAt", std::int64_t(0));
    c.createdAt = j.value("created", std::int64_t(0));
    c.updatedAt = j.value("updated", std::int64_t(0));
    return c;
}

Json staffActJson(const StaffAct &a)
{
    return {{"id", a.id}, {"actor", a.actorId}, {"case", a.caseId}, {"action", a.action}, {"target", a.targetId},
        {"at", a.at}, {"reply", a.reply}, {"rule", a.rule}, {"appeal", a.appeal}, {"appealReply", a.appealReply},
        {"actionUntil", a.actionUntil}};
}

StaffAct staffActFrom(const Json &j)
{
    StaffAct a;
    a.id = j.at("id").get<std::string>();
    a.actorId = j.value("actor", "");
    a.caseId = j.value("case", "");
    a.action = j.value("action", "");
    a.targetId = j.value("target", "");
    a.at = j.value("at", std::int64_t(0));
    a.reply = j.value("reply", "");
    a.rule = j.value("rule", "");
    a.appeal = j.value("appeal", "");
    a.appealReply = j.value("appealReply", "");
    a.actionUntil = j.value("actionUntil", std::int64_t(0));
    return a;
}

Json staffGrantJson(const StaffGrant &g)
{
    return {{"id", g.id}, {"actor", g.actorId}, {"target", g.targetId}, {"before", g.before}, {"after", g.after},
        {"at", g.at}};
}

StaffGrant staffGrantFrom(const Json &j)
{
    StaffGrant g;
    g.id = j.at("id").get<std::string>();
    g.actorId = j.value("actor", "");
    g.targetId = j.value("target", "");
    g.before = j.value("before", std::int64_t(0));
    g.after = j.value("after", std::int64_t(0));
    g.at = j.value("at", std::int64_t(0));
    return g;
}

// accounts, sessions and chats are written even when empty, because stateFromJson requires their
// keys. The lists left out when empty are ones the reader treats as optional.
Json toJson(const State &s)
{
    Json accounts = Json::array();
    for (const auto &a : s.accounts)
        accounts.push_back(accountJson(a));
    Json sessions = Json::array();
    for (const auto &x : s.sessions)
        sessions.push_back(sessionJson(x));
    Json chats = Json::array();
    for (const auto &c : s.chats)
        chats.push_back(chatJson(c));
    Json challenges = Json::array();
    for (const auto &ch : s.challenges)
        challenges.push_back(challengeJson(ch));
    Json json{{"version", 1}, {"nextId", s.nextId}, {"accounts", std::move(accounts)},
        {"sessions", std::move(sessions)}, {"chats", std::move(chats)}, {"challenges", std::move(challenges)}};
    if (!s.vaults.empty()) {
        Json vaults = Json::array();
        for (const auto &v : s.vaults)
            vaults.push_back(vaultJson(v));
        json["vaults"] = std::move(vaults);
    }
    // Writes a list under its key through the given writer, and nothing when the list is empty, so
    // the reader has to look for the key first. It captures json by reference and must therefore
    // come after it.
    const auto listOf = [&](const char *key, const auto &items, auto toItem) {
        if (items.empty())
            return;
        Json list = Json::array();
        for (const auto &item : items)
            list.push_back(toItem(item));
        json[key] = std::move(list);
    };
    listOf("cases", s.cases, &staffCaseJson);
    listOf("staffActs", s.staffActs, &staffActJson);
    listOf("staffGrants", s.staffGrants, &staffGrantJson);
    listOf("guilds", s.guilds, &guildJson);
    return json;
}

State stateFromJson(const Json &j)
{
    try {
        // The object test comes first because value() throws on anything but an object. A missing
        // version reads as 0 and is refused like an unknown one.
        if (!j.is_object() || j.value("version", 0) != 1)
            throw std::runtime_error("unknown state version");
        // One bad record makes the whole load fail; s is local, so the caller never gets a
        // half-filled state.
        State s;
        // Required: newId() builds ids from this counter, and starting again at 1 would repeat ids
        // already in use.
        s.nextId = j.at("nextId").get<std::int64_t>();
        for (const auto &a : j.at("accounts"))
            s.accounts.push_back(accountFrom(a));
        for (const auto &x : j.at("sessions"))
            s.sessions.push_back(sessionFrom(x));
        for (const auto &c : j.at("chats")) {
            // chatFrom would accept such a chat and give it an empty history, so the missing
            // messages would go unnoticed without this check.
            if (!c.contains("messages"))
                throw std::runtime_error("a chat without messages");
            s.chats.push_back(chatFrom(c));
        }
        if (const auto it = j.find("challenges"); it != j.end()) {
            for (const auto &c : *it)
                s.challenges.push_back(challengeFrom(c));
        }
        if (const auto it = j.find("vaults"); it != j.end()) {
            for (const auto &v : *it)
                s.vaults.push_back(vaultFrom(v));
        }
        if (const auto it = j.find("cases"); it != j.end()) {
            for (const auto &c : *it)
                s.cases.push_back(staffCaseFrom(c));
        }
        if (const auto it = j.find("staffActs"); it != j.end()) {
            for (const auto &a : *it)
                s.staffActs.push_back(staffActFrom(a));
        }
        if (const auto it = j.find("staffGrants"); it != j.end()) {
            for (const auto &g : *it)
                s.staffGrants.push_back(staffGrantFrom(g));
        }
        if (const auto it = j.find("guilds"); it != j.end()) {
            for (const auto &g : *it)
                s.guilds.push_back(guildFrom(g));
        }
        return s;
    } catch (const nlohmann::json::exception &e) {
        // Library errors become the one type callers have to catch. The runtime_errors thrown
        // above don't derive from the library's exception, so they pass this handler by and keep
        // their own text.
        throw std::runtime_error(e.what());
    }
}

} // namespace localservice
