#include "localservice/ChatRules.h"

#include "localservice/Limits.h"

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
    if (!chat || !chat->member(caller.userId))
        return chatNotFound();
    return grpc::Status::OK;
}

} // namespace localservice
