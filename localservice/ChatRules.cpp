/*
 * Gives the chat methods one common gate: a request's chat id leads to a stored chat only for a
 * member of it, and a failure comes back as a ready gRPC status. Opening a direct chat builds on
 * that gate: after a failed lookup the chat is rebuilt from its id, and only one that passes those
 * checks is added to the state and reported to the store as a change. Text search folds both
 * strings first and then compares bytes.
 */
#include "localservice/ChatRules.h"

#include "localservice/Limits.h"
#include "localservice/Store.h"

#include <algorithm>

namespace localservice {

grpc::Status chatNotFound()
{
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "chat not found");
}

grpc::Status messageNotFound()
{
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "message not found");
}

bool isAdmin(const Member &member)
{
    return member.role == "owner" || member.role == "admin";
}

std::string foldCase(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }
        // Decodes a two-byte sequence, shifts a capital and encodes it again: А is D0 90, code
        // 0x410, which becomes 0x430 and is written as D0 B0. Longer sequences fail this mask and
        // are copied byte by byte.
        if (i + 1 < text.size() && (c & 0xe0) == 0xc0) {
            unsigned code = ((c & 0x1fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3fu);
            if (code >= 0x410 && code <= 0x42f) // А..Я
                code += 0x20;
            else if (code >= 0x400 && code <= 0x40f) // Ѐ..Џ, Ё among them
                code += 0x50;
            else if (code >= 0xc0 && code <= 0xde && code != 0xd7) // À..Þ without ×
                code += 0x20;
            out += char(0xc0 | (code >> 6));
            out += char(0x80 | (code & 0x3f));
            ++i;
            continue;
        }
        out += char(c);
    }
    return out;
}

bool contains(const std::string &haystack, const std::string &needle)
{
    return foldCase(haystack).find(foldCase(needle)) != std::string::npos;
}

grpc::Status findChat(State &state, const std::string &chatId, const Caller &caller, StoredChat *&chat)
{
    if (auto s = checkField("chat_id", chatId, limits::kId); !s.ok())
        return s;
    chat = state.chat(chatId);
    // On a refusal here `chat` may already point at the stored chat, so callers must go by the
    // status and not by the pointer.
    if (!chat || !chat->member(caller.userId))
        return chatNotFound();
    return grpc::Status::OK;
}

std::string directChatId(const std::string &userA, const std::string &userB)
{
    return "dm_" + std::min(userA, userB) + "_" + std::max(userA, userB);
}

std::optional<StoredChat> newDirectChat(State &state, const std::string &chatId, const Caller &caller)
{
    const std::string prefix = "dm_";
    if (chatId.rfind(prefix, 0) != 0 || state.chat(chatId))
        return std::nullopt;
    const std::string pair = chatId.substr(prefix.size());
    // The caller's own id at one end; the other end must be an account (ids may hold "_" themselves).
    std::string peer;
    if (pair.rfind(caller.userId + "_", 0) == 0)
        peer = pair.substr(caller.userId.size() + 1);
    else if (pair.size() > caller.userId.size() && pair.ends_with("_" + caller.userId))
        peer = pair.substr(0, pair.size() - caller.userId.size() - 1);
    // Building the id again refuses a pair in the wrong order: for caller b, dm_b_a yields peer a,
    // but the id of that pair is dm_a_b.
    if (peer.empty() || !state.account(peer) || directChatId(caller.userId, peer) != chatId)
        return std::nullopt;
    StoredChat chat;
    chat.id = chatId;
    chat.createdAt = Store::nowSeconds();
    const std::string a = std::min(caller.userId, peer);
    const std::string b = std::max(caller.userId, peer);
    chat.members.push_back(Member::of(a, "member"));
    // Saved messages name one account twice and get a single member.
    if (b != a)
        chat.members.push_back(Member::of(b, "member"));
    return chat;
}

StoredChat &keepChat(State &state, StoredChat chat)
{
    state.chats.push_back(std::move(chat));
    return state.chats.back();
}

grpc::Status findOrOpenChat(
    LocalService &service, State &state, const std::string &chatId, const Caller &caller, StoredChat *&chat)
{
    grpc::Status found = findChat(state, chatId, caller, chat);
    if (found.ok())
        return found;
    std::optional<StoredChat> fresh = newDirectChat(state, chatId, caller);
    // The first refusal is passed on, so an existing chat of other users still answers as not
    // found.
    if (!fresh)
        return found;
    chat = &keepChat(state, std::move(*fresh));
    service.store().changed();
    return grpc::Status::OK;
}

} // namespace localservice
