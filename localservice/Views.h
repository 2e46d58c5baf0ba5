#pragma once

#include "localservice/State.h"

#include "auth.pb.h"
#include "chat.pb.h"

#include <string>

namespace localservice {

// The wire forms of stored records as one user sees them (own messages are "out", own reactions "me").
talvik::Message messageView(
    State &state, const StoredChat &chat, const StoredMessage &message, const std::string &viewerId);
talvik::Chat chatView(State &state, const StoredChat &chat, const std::string &viewerId);
talvik::AuthUser userView(const Account &account);
talvik::UserResult userResult(const Account &account);

// The reaction roster: records separated by U+001E, fields by U+001F (emoji, then reactor names).
std::string reactionRoster(State &state, const StoredMessage &message);

// "HH:MM" (UTC) of a Unix time, the display time that travels beside `timeUnix`.
std::string clockText(std::int64_t unixSeconds);
// Up to two initials of a name.
std::string initialsOf(const std::string &name);

} // namespace localservice
