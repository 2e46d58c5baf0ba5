#pragma once

#include <memory>

namespace state {
class AppState;
}

namespace gallery {

// A window state signed in as Alisa (user 1001), with no service behind it.
std::unique_ptr<state::AppState> galleryState();
// A chat list with pins, unread counts, a muted group, a draft, someone typing, a saved-messages chat and two
// archived chats.
void seedChats(state::AppState &app);
// Boris's chat open over three days of messages, a reply to his question in the composer.
void seedConversation(state::AppState &app);

} // namespace gallery
