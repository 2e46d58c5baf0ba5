// What a user is listening to, watching or playing: handed to the user's contacts (the other members of the
// user's direct chats) as an "activity" envelope. Nothing is stored.
#include "localservice/ChatRules.h"
#include "localservice/ChatServiceImpl.h"
#include "localservice/Limits.h"

#include <set>

namespace localservice {

namespace {

// A cover travels as base64 of at most 2,000,000 bytes.
constexpr std::size_t kArtChars = 2'666'668;

grpc::Status checkActivity(const talvik::Activity &a)
{
    if (auto s = checkField("kind", a.kind(), 32, false); !s.ok())
        return s;
    // The pairs hold pointers, so the texts are not copied into the list. The first field that
    // fails ends the check.
    for (const auto &[name, value] :
        {std::pair{"app", &a.app()}, std::pair{"title", &a.title()}, std::pair{"artist", &a.artist()},
            std::pair{"details", &a.details()}, std::pair{"action_uri", &a.action_uri()}})
        if (auto s = checkField(name, *value, limits::kDescription * 4, false); !s.ok())
            return s;
    // 2,000,000 bytes make 666,667 groups of three, the last one padded, and each group takes four
    // characters: 2,666,668.
    if (a.art().size() > kArtChars)
        return invalid("art is too large");
    return grpc::Status::OK;
}

} // namespace

// Gathers the contacts first and then sends each of them one envelope. The state is only read, so
// the store is not told of a change.
ChatServiceImpl::Reactor *ChatServiceImpl::SetActivity(
    Context *ctx, const talvik::SetActivityRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SetActivity", [&] { return checkActivity(req->activity()); },
        [&](const Caller &caller, State &state) {
            // A set, so that a user met in more than one chat still gets a single envelope.
            std::set<std::string> contacts;
            for (const StoredChat &chat : state.chats) {
                // An empty kind marks a direct chat; sharing a group or channel does not make
                // someone a contact.
                if (!chat.kind.empty())
                    continue;
                bool mine = false;
                for (const Member &m : chat.members)
                    mine = mine || m.userId == caller.userId;
                if (!mine)
                    continue;
                // Saved messages hold the caller alone and so add nobody.
                for (const Member &m : chat.members)
                    if (m.userId != caller.userId)
                        contacts.insert(m.userId);
            }
            std::vector<Hub::Delivery> deliveries;
            for (const std::string &userId : contacts) {
                talvik::Envelope e;
                e.set_type("activity");
                e.set_activity_user_id(caller.userId);
                *e.mutable_activity() = req->activity();
                // The empty last field means that no client stream is left out.
                deliveries.push_back({userId, std::move(e), {}});
            }
            m_service.publishLocked(std::move(deliveries));
            return grpc::Status::OK;
        });
}

} // namespace localservice
