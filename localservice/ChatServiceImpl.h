#pragma once

#include "chat.grpc.pb.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace localservice {

class LocalService;
struct StoredChat;
struct State;
struct Caller;

// Chats and messages: the live stream, chat list, history pages, sending with slow mode and write
// bans, edits, deletions, reactions, read marks and unread marks, typing, drafts, pins, chat
// preferences, direct chats and groups (joining, leaving, removing, deleting, the member list),
// search of users, groups and messages, forwarding, call signals, the previews of the seeded links,
// the encrypted backup, polls, favourite GIFs and translation. Other methods answer UNIMPLEMENTED.
// Subscribe is served raw: its envelopes are serialised once in the hub for all the streams they go to.
class ChatServiceImpl final
    : public talvik::ChatService::WithRawCallbackMethod_Subscribe<talvik::ChatService::CallbackService>
{
public:
    explicit ChatServiceImpl(LocalService &service)
        : m_service(service)
    { }

    using Reactor = grpc::ServerUnaryReactor;
    using Context = grpc::CallbackServerContext;

    grpc::ServerWriteReactor<grpc::ByteBuffer> *Subscribe(Context *, const grpc::ByteBuffer *) override;
    Reactor *GetChats(Context *, const talvik::Empty *, talvik::ChatList *) override;
    Reactor *GetHistory(Context *, const talvik::HistoryRequest *, talvik::MessageList *) override;
    Reactor *SendMessage(Context *, const talvik::SendRequest *, talvik::Message *) override;
    Reactor *EditMessage(Context *, const talvik::EditMessageRequest *, talvik::Empty *) override;
    Reactor *DeleteMessage(Context *, const talvik::DeleteMessageRequest *, talvik::Empty *) override;
    Reactor *ReactMessage(Context *, const talvik::ReactMessageRequest *, talvik::Empty *) override;
    Reactor *MarkRead(Context *, const talvik::MarkReadRequest *, talvik::Empty *) override;
    Reactor *SendTyping(Context *, const talvik::TypingRequest *, talvik::Empty *) override;
    Reactor *SetDraft(Context *, const talvik::SetDraftRequest *, talvik::Empty *) override;
    Reactor *PinMessage(Context *, const talvik::PinMessageRequest *, talvik::Empty *) override;
    Reactor *SetChatPrefs(Context *, const talvik::SetChatPrefsRequest *, talvik::Empty *) override;
    Reactor *CreateChat(Context *, const talvik::CreateChatRequest *, talvik::CreateChatResponse *) override;
    Reactor *CreateGroup(Context *, const talvik::CreateGroupRequest *, talvik::CreateGroupResponse *) override;
    Reactor *SearchUsers(Context *, const talvik::SearchUsersRequest *, talvik::SearchUsersResponse *) override;
    Reactor *SearchGroups(Context *, const talvik::SearchGroupsRequest *, talvik::SearchGroupsResponse *) override;
    Reactor *GetUser(Context *, const talvik::GetUserRequest *, talvik::UserResult *) override;
    Reactor *ForwardMessages(Context *, const talvik::ForwardRequest *, talvik::Empty *) override;
    Reactor *SetChatSettings(Context *, const talvik::SetChatSettingsRequest *, talvik::Empty *) override;
    Reactor *GetChatAdminState(Context *, const talvik::ChatIdRequest *, talvik::ChatAdminState *) override;
    Reactor *UnfurlLink(Context *, const talvik::UnfurlRequest *, talvik::LinkPreview *) override;
    // ChatServiceMembers.cpp
    Reactor *MarkUnread(Context *, const talvik::MarkUnreadRequest *, talvik::Empty *) override;
    Reactor *DeleteChat(Context *, const talvik::ChatIdRequest *, talvik::Empty *) override;
    Reactor *RemoveMember(Context *, const talvik::RemoveMemberRequest *, talvik::Empty *) override;
    Reactor *GetChatMembers(Context *, const talvik::GetChatMembersRequest *, talvik::ChatMembersResponse *) override;
    Reactor *Ring(Context *, const talvik::RingRequest *, talvik::Empty *) override;
    Reactor *SearchMessages(
        Context *, const talvik::SearchMessagesRequest *, talvik::SearchMessagesResponse *) override;
    // ChatServiceVault.cpp
    Reactor *GetPreKeyBundle(
        Context *, const talvik::GetPreKeyBundleRequest *, talvik::PreKeyBundleResponse *) override;
    Reactor *PutE2eeBackup(Context *, const talvik::E2eeBackupPutRequest *, talvik::Empty *) override;
    Reactor *GetE2eeBackup(Context *, const talvik::E2eeBackupGetRequest *, talvik::E2eeBackupResponse *) override;
    // ChatServiceSuggestions.cpp: channel post suggestions
    Reactor *SuggestPost(Context *, const talvik::SuggestPostRequest *, talvik::Empty *) override;
    Reactor *ListSuggestions(Context *, const talvik::ListSuggestionsRequest *, talvik::SuggestionList *) override;
    Reactor *ApproveSuggestion(Context *, const talvik::SuggestionActionRequest *, talvik::Empty *) override;
    Reactor *RejectSuggestion(Context *, const talvik::SuggestionActionRequest *, talvik::Empty *) override;

    // ChatServiceMedia.cpp: polls, favourite GIFs and translation
    Reactor *VotePoll(Context *, const talvik::VotePollRequest *, talvik::PollUpdate *) override;
    Reactor *AddPollOption(Context *, const talvik::AddPollOptionRequest *, talvik::PollUpdate *) override;
    Reactor *ClosePoll(Context *, const talvik::ClosePollRequest *, talvik::PollUpdate *) override;
    Reactor *ToggleFavoriteGif(
        Context *, const talvik::ToggleFavoriteGifRequest *, talvik::ToggleFavoriteGifResponse *) override;
    Reactor *ListFavoriteGifs(Context *, const talvik::Empty *, talvik::FavoriteGifList *) override;
    Reactor *Translate(Context *, const talvik::TranslateRequest *, talvik::TranslateResponse *) override;

    // ChatServiceAdmin.cpp: chat administration, invite links, the recent actions and clearing a history
    Reactor *SetMemberRole(Context *, const talvik::SetMemberRoleRequest *, talvik::Empty *) override;
    Reactor *RestrictMember(Context *, const talvik::RestrictMemberRequest *, talvik::Empty *) override;
    Reactor *BanMember(Context *, const talvik::BanMemberRequest *, talvik::Empty *) override;
    Reactor *UnbanMember(Context *, const talvik::UnbanMemberRequest *, talvik::Empty *) override;
    Reactor *SetDefaultPermissions(Context *, const talvik::SetDefaultPermissionsRequest *, talvik::Empty *) override;
    Reactor *TransferOwnership(Context *, const talvik::TransferOwnershipRequest *, talvik::Empty *) override;
    Reactor *SetChatInfo(Context *, const talvik::SetChatInfoRequest *, talvik::Empty *) override;
    Reactor *SetChatUsername(Context *, const talvik::SetChatUsernameRequest *, talvik::Empty *) override;
    Reactor *SetChatAvatar(Context *, const talvik::SetChatAvatarRequest *, talvik::Empty *) override;
    Reactor *AddMembers(Context *, const talvik::AddMembersRequest *, talvik::Empty *) override;
    Reactor *CreateInviteLink(Context *, const talvik::CreateInviteLinkRequest *, talvik::InviteLinkPb *) override;
    Reactor *ListInviteLinks(Context *, const talvik::ChatIdRequest *, talvik::InviteLinkList *) override;
    Reactor *RevokeInviteLink(Context *, const talvik::RevokeInviteLinkRequest *, talvik::Empty *) override;
    Reactor *PreviewInvite(Context *, const talvik::PreviewInviteRequest *, talvik::InvitePreview *) override;
    Reactor *JoinByInvite(Context *, const talvik::JoinByInviteRequest *, talvik::CreateChatResponse *) override;
    Reactor *GetRecentActions(Context *, const talvik::ChatIdRequest *, talvik::RecentActionsResponse *) override;
    Reactor *SetDiscussionGroup(Context *, const talvik::SetDiscussionGroupRequest *, talvik::Empty *) override;
    Reactor *ClearHistory(Context *, const talvik::ClearHistoryRequest *, talvik::Empty *) override;

    // ChatServiceDiscussion.cpp: comment threads of channel posts in the linked discussion group
    Reactor *GetDiscussion(Context *, const talvik::GetDiscussionRequest *, talvik::DiscussionInfo *) override;
    Reactor *GetThread(Context *, const talvik::GetThreadRequest *, talvik::MessageList *) override;

    // ChatServiceActivity.cpp: activity sharing with the user's contacts
    Reactor *SetActivity(Context *, const talvik::SetActivityRequest *, talvik::Empty *) override;

private:
    // The public card of a group or channel asked for by its tag without a session; nothing when the caller
    // is signed in (the usual answer then).
    std::optional<grpc::Status> previewPublicSignedOut(
        Context *ctx, const talvik::PreviewInviteRequest &req, talvik::InvitePreview &resp);
    // ChatServiceCalls.cpp: the call-log message a call's ring signals leave in its chat
    struct RunningCall
    {
        std::string callerId;
        std::string mode;
        std::int64_t answeredAt = 0; // Unix seconds; 0 until accepted
    };
    void noteCallSignal(
        State &state, StoredChat &chat, const std::string &userId, const std::string &kind, const std::string &mode);
    std::map<std::string, RunningCall> m_runningCalls; // chat id -> the call rung in it

    LocalService &m_service;
    std::map<std::pair<std::string, std::string>, std::int64_t> m_lastSend; // (chat, user) -> Unix ms
};

} // namespace localservice
