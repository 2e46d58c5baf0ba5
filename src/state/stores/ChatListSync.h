#pragma once

#include "models/Chat.h"

#include <QString>

#include <vector>

namespace state {

using ChatList = std::vector<model::Chat>;

// Drops chats without an id, later copies of an id, and second direct chats with one peer (the canonical
// "dm_" id of the pair wins). `changed` tells whether anything was dropped.
ChatList dedupeChats(ChatList list, const QString &ownUserId, bool *changed = nullptr);

// One line per chat of the fields a poll compares; equal signatures mean nothing to apply.
QString chatPollSig(const ChatList &list);

// Whether two lists have equal poll signatures, compared field by field without building the texts.
bool samePollSignature(const ChatList &a, const ChatList &b);

// The saved-messages record of a chat: its own name, gradient and flag, other descriptive fields cleared.
model::Chat asSaved(const model::Chat &chat);

// Replaces the first chat with the saved-messages id by its saved-messages record.
void markSaved(ChatList &list, const QString &savedChatId);

// "dm_" + the two ids in code-unit order.
QString dmIdFor(const QString &ownUserId, const QString &userId);

// Merges a polled chat list into the local one: chats gone from the service are dropped, new ones come first
// in the service's order, known ones keep their local place and take the service's record adjusted by what
// this device knows better (counts, draft, a locally built preview, a read made here). `viewingId` is the chat
// the user is looking at now ("" for none): its unread count is 0.
ChatList mergePolledChats(const ChatList &local, ChatList fresh, const QString &viewingId);

} // namespace state
