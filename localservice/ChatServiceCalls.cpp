/*
 * Follows a chat's call from ring to finish and leaves one log message about it in the chat. A
 * ring opens an entry in m_runningCalls, keyed by chat id; the first accept stamps its answer
 * time. A closing signal turns the entry into a result and a duration, removes it and broadcasts
 * the stored message. Signals other than a ring do nothing when the chat has no entry.
 */
#include "localservice/ChatServiceImpl.h"

#include "localservice/ChatRules.h"
#include "localservice/LocalService.h"
#include "localservice/State.h"
#include "localservice/Store.h"
#include "localservice/Views.h"

#include <google/protobuf/util/json_util.h>

namespace localservice {

namespace {

// The call's record as the parts of its message, in the stored form of message parts.
std::string callParts(const std::string &result, const std::string &mode, std::int64_t dur, const std::string &callerId)
{
    talvik::Message parts;
    parts.mutable_call()->set_result(result);
    parts.mutable_call()->set_mode(mode);
    parts.mutable_call()->set_dur(dur);
    parts.mutable_call()->set_caller_id(callerId);
    std::string out;
    google::protobuf::util::JsonPrintOptions options;
    // Without this option the printer would write caller_id as callerId.
    options.preserve_proto_field_names = true;
    (void)google::protobuf::util::MessageToJsonString(parts, &out, options);
    return out;
}

} // namespace

void ChatServiceImpl::noteCallSignal(
    State &state, StoredChat &chat, const std::string &userId, const std::string &kind, const std::string &mode)
{
    const std::int64_t now = Store::nowSeconds();
    if (kind == "ring") {
        // A new ring replaces the chat's earlier entry, and the zero means not answered yet.
        m_runningCalls[chat.id] = RunningCall{userId, mode.empty() ? "audio" : mode, 0};
        return;
    }
    const auto it = m_runningCalls.find(chat.id);
    if (it == m_runningCalls.end())
        return;
    if (kind == "accept") {
        // Only the first accept counts, so a repeated one cannot shorten the duration.
        if (it->second.answeredAt == 0)
            it->second.answeredAt = now;
        return;
    }
    std::string result;
    std::int64_t dur = 0;
    if (kind == "end") {
        // Accepted at 1000 and ended at 1065 gives "ended" with 65 seconds; never accepted gives
        // "missed" with 0.
        result = it->second.answeredAt > 0 ? "ended" : "missed";
        dur = it->second.answeredAt > 0 ? now - it->second.answeredAt : 0;
    } else if (kind == "cancel" || kind == "timeout") {
        result = it->second.answeredAt > 0 ? "ended" : "missed";
        dur = it->second.answeredAt > 0 ? now - it->second.answeredAt : 0;
    } else if (kind == "decline") {
        result = "declined";
    } else if (kind == "busy") {
        result = "busy";
    } else {
        return;
    }
    // Copied out first, because erase ends the life of the entry that the iterator points to.
    const RunningCall call = it->second;
    m_runningCalls.erase(it);
    if (!chat.member(call.callerId))
        return;
    // One call-log message in the chat, from the caller, seen by every member.
    StoredMessage message;
    message.id = state.newId("m");
    message.seq = chat.nextSeq++;
    message.timeUnix = now;
    message.senderId = call.callerId;
    message.parts = callParts(result, call.mode, dur, call.callerId);
    chat.messages.push_back(std::move(message));
    const StoredMessage &stored = chat.messages.back();
    broadcast(m_service, chat, [&](const std::string &viewer) {
        talvik::Envelope e;
        e.set_chat_id(chat.id);
        e.set_type("message");
        *e.mutable_message() = messageView(state, chat, stored, viewer);
        return e;
    });
    m_service.store().changed();
}

} // namespace localservice
