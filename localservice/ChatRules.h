#pragma once

#include "localservice/LocalService.h"
#include "localservice/State.h"

#include <grpcpp/support/status.h>

#include <optional>
#include <string>
#include <vector>

namespace localservice {

// Rules the chat methods share.

grpc::Status chatNotFound();
grpc::Status messageNotFound();
bool isAdmin(const Member &member);

// Case-insensitive search of UTF-8 texts (ASCII, Latin-1 and Cyrillic letters fold to lower case).
std::string foldCase(const std::string &text);
bool contains(const std::string &haystack, const std::string &needle);

// The chat of a request when the caller is one of its members; the chat id is checked first. Another
// user's chat answers like an unknown one: its existence is not revealed.
grpc::Status findChat(State &state, const std::string &chatId, const Caller &caller, StoredChat *&chat);

// The id of the direct chat of two accounts: "dm_" + both ids in byte order (one id twice for saved messages).
std::string directChatId(const std::string &userA, const std::string &userB);
// The direct chat `chatId` of the caller and another existing account, as it is before its first message:
// not kept yet. None when the id names no such pair (or the chat exists already).
std::optional<StoredChat> newDirectChat(State &state, const std::string &chatId, const Caller &caller);
// Keeps a chat made by newDirectChat; the reference stands until the next chat is added.
StoredChat &keepChat(State &state, StoredChat chat);
// findChat, where the direct chat of the caller and another account is made on its first use (a call): the
// client opens a new direct chat under its id before the service knows it.
grpc::Status findOrOpenChat(
    LocalService &service, State &state, const std::string &chatId, const Caller &caller, StoredChat *&chat);

// Sends an envelope made per member (messages differ in "out" and "me") to every session of every
// member, except the stream of `exceptClientId`, once the change is durable (store lock held).
template <typename Build>
void broadcast(LocalService &service, const StoredChat &chat, Build &&build, const std::string &exceptClientId = {})
{
    std::vector<Hub::Delivery> deliveries;
    deliveries.reserve(chat.members.size());
    for (const auto &member : chat.members)
        deliveries.push_back({member.userId, build(member.userId), exceptClientId});
    service.publishLocked(std::move(deliveries));
}

} // namespace localservice
