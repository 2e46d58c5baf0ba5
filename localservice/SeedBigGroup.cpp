/*
 * Adds one large group, owned by u1, together with the generated accounts that fill it. It does
 * nothing if the group is already there or u1 is missing, so a second call cannot duplicate
 * accounts.
 */
#include "localservice/SeedBigGroup.h"

#include <algorithm>
#include <string>

namespace localservice {

void addBigGroup(State &state, int extraMembers)
{
    const bool present
        = std::any_of(state.chats.begin(), state.chats.end(), [](const StoredChat &c) { return c.id == kBigGroupId; });
    if (present || !state.account("u1"))
        return;
    StoredChat chat;
    chat.id = kBigGroupId;
    chat.kind = "group";
    chat.name = "Большая группа";
    chat.ownerId = "u1";
    chat.members.push_back(Member::of("u1", "owner"));
    for (const char *id : {"u2", "u3"}) {
        if (state.account(id))
            chat.members.push_back(Member::of(id, "member"));
    }
    // A negative count is raised to 0 first, as the cast would turn it into a huge size; the loop
    // then adds nobody.
    state.accounts.reserve(state.accounts.size() + std::size_t(std::max(0, extraMembers)));
    for (int i = 1; i <= extraMembers; ++i) {
        Account a;
        a.id = "ub" + std::to_string(i);
        a.name = "Участник " + std::to_string(i);
        a.email = "member" + std::to_string(i) + "@big.zelmor.local";
        a.avatar = "linear-gradient(135deg,#5C8CFF,#7C5CFF)";
        a.initials = "У" + std::to_string(i % 10);
        // Every 500th generated member is an admin: with 1000 extra members, ub500 and ub1000.
        chat.members.push_back(Member::of(a.id, i % 500 == 0 ? "admin" : "member"));
        state.accounts.push_back(std::move(a));
    }
    state.chats.push_back(std::move(chat));
}

} // namespace localservice
