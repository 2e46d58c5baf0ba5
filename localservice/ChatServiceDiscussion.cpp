// Comment threads of channel posts: each post of a channel with a discussion group gets a root message in
// that group the first time its thread is asked for; comments are group messages answering the root.
#include "localservice/ChatServiceDiscussion.h"

#include "localservice/ChatRules.h"
#include "localservice/ChatServiceImpl.h"
#include "localservice/Limits.h"
#include "localservice/Store.h"
#include "localservice/Views.h"

#include <algorithm>

namespace localservice {

namespace {

// Counts by a full pass over the group's messages. The root made by GetDiscussion has no
// threadRootId, so it does not count itself.
int commentCount(const StoredChat &group, const std::string &rootId)
{
    return int(std::count_if(group.messages.begin(), group.messages.end(),
        [&](const StoredMessage &m) { return m.threadRootId == rootId; }));
}

// Up to three recent commenters' pictures, newest first.
std::vector<std::string> recentAvatars(State &state, const StoredChat &group, const std::string &rootId)
{
    // Walks from the newest message back and takes each sender once. Comments from A, B, A, C, B,
    // oldest first, give B, C, A.
    std::vector<std::string> users;
    for (auto it = group.messages.rbegin(); it != group.messages.rend() && users.size() < 3; ++it)
        if (it->threadRootId == rootId && std::find(users.begin(), users.end(), it->senderId) == users.end())
            users.push_back(it->senderId);
    std::vector<std::string> out;
    // An account that no longer exists is skipped after the three were picked, so fewer pictures
    // may come back. The picture's URL is preferred, with the avatar value as the fallback.
    for (const auto &u : users)
        if (const Account *a = state.account(u))
            out.push_back(a->avatarUrl.empty() ? a->avatar : a->avatarUrl);
    return out;
}

// Both ids must match. A root forwarded by ForwardMessages keeps its forwardFromId but not its
// discussionPostId, so such a copy is not taken for the root. Returns null until GetDiscussion has
// made one.
StoredMessage *rootOf(StoredChat &group, const std::string &channelId, const std::string &postId)
{
    for (auto &m : group.messages)
        if (m.discussionPostId == postId && m.forwardFromId == channelId)
            return &m;
    return nullptr;
}

} // namespace

void announceComments(LocalService &service, State &state, const StoredChat &group, const std::string &rootId)
{
    const StoredMessage *root = nullptr;
    for (const auto &m : group.messages)
        if (m.id == rootId)
            root = &m;
    // A thread whose root stands for no channel post is an ordinary group thread, and no channel
    // needs to hear of it.
    if (!root || root->discussionPostId.empty())
        return;
    // GetDiscussion stored the channel's id as the root's forward source, which makes this the way
    // back from group to channel.
    const StoredChat *channel = state.chat(root->forwardFromId);
    if (!channel)
        return;
    // Counted once before the broadcast, since the number is the same for every viewer.
    const int count = commentCount(group, rootId);
    broadcast(service, *channel, [&](const std::string &) {
        talvik::Envelope e;
        e.set_type("comments");
        e.set_chat_id(channel->id);
        e.set_comment_post_id(root->discussionPostId);
        e.set_comment_count(count);
        return e;
    });
}

ChatServiceImpl::Reactor *ChatServiceImpl::GetDiscussion(
    Context *ctx, const talvik::GetDiscussionRequest *req, talvik::DiscussionInfo *resp)
{
    return answerAs(m_service, ctx, "ChatService/GetDiscussion", [&](const Caller &caller, State &state) {
        StoredChat *channel = nullptr;
        if (auto s = findChat(state, req->chat_id(), caller, channel); !s.ok())
            return s;
        const StoredMessage *post = channel->message(req->post_id());
        if (!post)
            return messageNotFound();
        StoredChat *group = channel->linkedChatId.empty() ? nullptr : state.chat(channel->linkedChatId);
        if (channel->kind != "channel" || !group)
            return grpc::Status::OK; // no discussion: an empty answer
        StoredMessage *root = rootOf(*group, channel->id, post->id);
        if (!root) {
            // The root looks like a forward from the channel, sent by its owner. It takes the
            // group's next seq but keeps the post's time, so its place in the group follows the
            // seq and not the clock.
            StoredMessage copy;
            copy.id = state.newId("m");
            copy.seq = group->nextSeq++;
            copy.senderId = channel->ownerId;
            copy.text = post->text;
            copy.timeUnix = post->timeUnix;
            copy.forwardFromId = channel->id;
            copy.forwardFromName = channel->name;
            copy.discussionPostId = post->id;
            group->messages.push_back(std::move(copy));
            root = &group->messages.back();
            m_service.store().changed();
        }
        resp->set_group_id(group->id);
        resp->set_root_message_id(root->id);
        resp->set_comment_count(commentCount(*group, root->id));
        // This tells only whether the caller belongs to the group; the posting rules are checked
        // when a comment is sent.
        resp->set_can_comment(group->member(caller.userId) != nullptr);
        for (const auto &a : recentAvatars(state, *group, root->id))
            resp->add_recent_avatars(a);
        *resp->mutable_root_message() = messageView(state, *group, *root, caller.userId);
        return grpc::Status::OK;
    });
}

ChatServiceImpl::Reactor *ChatServiceImpl::GetThread(
    Context *ctx, const talvik::GetThreadRequest *req, talvik::MessageList *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/GetThread",
        [&] {
            if (req->limit() < 0 || req->before_seq() < 0)
                return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "limits must not be negative");
            return checkField("root_message_id", req->root_message_id(), limits::kId);
        },
        [&](const Caller &caller, State &state) {
            StoredChat *group = nullptr;
            if (auto s = findChat(state, req->chat_id(), caller, group); !s.ok())
                return s;
            const StoredMessage *root = group->message(req->root_message_id());
            if (!root)
                return messageNotFound();
            // A limit of 0 becomes 50 and one of 500 becomes 200.
            const int limit = req->limit() > 0 ? std::min(req->limit(), 200) : 50;
            std::vector<const StoredMessage *> page;
            for (auto it = group->messages.rbegin(); it != group->messages.rend(); ++it) {
                // The bound is exclusive: before_seq 40 starts with the newest comment below 40.
                if (req->before_seq() > 0 && it->seq >= req->before_seq())
                    continue;
                if (it->threadRootId != root->id)
                    continue;
                // A page is cut only when one more matching comment turns up. With limit 50,
                // exactly 50 comments leave has_more unset, and the 51st sets it.
                if (int(page.size()) == limit) {
                    resp->set_has_more(true);
                    break;
                }
                page.push_back(&*it);
            }
            *resp->add_messages() = messageView(state, *group, *root, caller.userId);
            // The page was gathered newest first, so it is walked backwards to answer oldest
            // first, after the root, which leads each page.
            for (auto it = page.rbegin(); it != page.rend(); ++it)
                *resp->add_messages() = messageView(state, *group, **it, caller.userId);
            return grpc::Status::OK;
        });
}

} // namespace localservice
