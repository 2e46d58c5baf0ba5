/*
 * Declares one object through which the window reaches chats, administration, guilds, the live
 * stream and encrypted chats of a single server session. The constructor creates the session and
 * the destructor ends it, so references handed out here must not be kept longer than the object.
 * Operations that talk to the server return a QCoro task, while the state queries answer at once.
 * The return type shows part of how a failure can appear: an optional has a none case, a bare list
 * or chat has not. Bodies of the chat, administration and guild operations are in
 * TalvikServiceOperations.cpp, the rest in TalvikServiceImpl.cpp.
 */
#pragma once

#include "models/AdminActionEntry.h"
#include "models/AuditEntry.h"
#include "models/Chat.h"
#include "models/ChatAdminState.h"
#include "models/ChatMember.h"
#include "models/Guild.h"
#include "models/GuildBan.h"
#include "models/GuildCategory.h"
#include "models/GuildInvitePreview.h"
#include "models/GuildMemberInfo.h"
#include "models/GuildRole.h"
#include "models/GuildSnapshot.h"
#include "models/InviteLink.h"
#include "models/InvitePreview.h"
#include "models/VoiceJoin.h"
#include "services/AdminOperations.h"
#include "services/AuthInterceptor.h"
#include "services/ChatOperations.h"
#include "services/GuildOperations.h"
#include "services/TalvikCallbacks.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace grpc {
// Declared without its header because a shared_ptr to an incomplete type may be passed around;
// code that makes a channel includes grpcpp itself.
class ChannelInterface;
}
namespace crypto {
class E2eeService;
// Enough for declaring fetchPreKeyBundle, but a caller that awaits it needs the full type from
// crypto/PreKeyBundle.h.
struct PreKeyBundle;
} // namespace crypto
namespace util {
class Clock;
}

namespace services {

struct ServiceCore;
class E2eeHooks;
// Incomplete here, which keeps the session's headers out of the window's code; anything that calls
// into session() has to include services/ServerSession.h.
class ServerSession;

// The window's server client under its Part names: a thin façade over one ServerSession. Every
// operation forwards to the session's families and shows its failure in the operation's own style
// (FailureStyle); new callers use session() and its Result API. The live event stream is the session's
// (LiveStream → LivePipeline → the callbacks' event sink).
class TalvikServiceImpl : public QObject
{
    Q_OBJECT
public:
    // `channel` defaults to a channel of the session's own to the service host, `clock` (every delay of the
    // session) to real time.
    TalvikServiceImpl(TokenProvider tokenProvider, TalvikCallbacks callbacks,
        std::shared_ptr<grpc::ChannelInterface> channel = {}, QObject *parent = nullptr, util::Clock *clock = nullptr);
    // Must stay defined in the .cpp: destroying the unique_ptr needs the complete ServerSession,
    // which this header does not have.
    ~TalvikServiceImpl() override;

    // Set in the constructor and released only in the destructor, so the reference holds for the
    // whole life of this object.
    ServerSession &session() { return *m_session; }
    ServiceCore &core();

    // Returned by reference from the session, unlike myUserId(), which gives a copy; copy it when
    // it has to outlive this object.
    const QString &clientId() const;
    QString myUserId() const;
    void setMyUserId(const QString &id);

    // Chats and messages (see ChatOperations; failures as FailureStyle's table says).
    QCoro::Task<QList<model::Chat>> fetchChats();
    // The two zeros are handed on unchanged; this class gives them no meaning of its own.
    QCoro::Task<HistoryPage> fetchHistory(QString chatId, qint64 beforeSeq = 0, int limit = 0);
    // None stands for a send that gave no message. TalvikCallbacks has separate hooks for sends
    // refused by slow mode or by the write ban.
    QCoro::Task<std::optional<model::Message>> sendText(QString chatId, QString text, SendParts parts = {});
    QCoro::Task<void> setDraft(QString chatId, QString draft);
    QCoro::Task<void> markRead(QString chatId, int count, qint64 upToSeq);
    QCoro::Task<void> markUnread(QString chatId, bool unread);
    QCoro::Task<void> sendTyping(QString chatId, QString action = {});
    QCoro::Task<void> setActivity(model::Activity activity);
    QCoro::Task<void> ring(QString chatId, QString kind, QString mode);
    QCoro::Task<void> editMessage(QString chatId, QString messageId, QString text);
    QCoro::Task<void> deleteMessage(QString chatId, QString messageId);
    QCoro::Task<void> pinMessage(QString chatId, QString messageId);
    QCoro::Task<void> reactMessage(QString chatId, QString messageId, QString emoji);
    QCoro::Task<void> clearHistory(QString chatId);
    // The two flags are neighbours of the same type, so swapping them compiles; captions come
    // first, then the sender.
    QCoro::Task<bool> forwardMessages(QString fromChatId, QStringList messageIds, QStringList toChatIds,
        bool hideCaptions = false, bool hideSender = false);
    QCoro::Task<bool> toggleFavoriteGif(model::GifData gif);
    QCoro::Task<std::optional<model::PollData>> votePoll(QString chatId, QString messageId, QStringList optionIds);
    QCoro::Task<std::optional<model::PollData>> addPollOption(QString chatId, QString messageId, QString text);
    QCoro::Task<std::optional<model::PollData>> closePoll(QString chatId, QString messageId);
    QCoro::Task<std::optional<model::UserResult>> getUser(QString userId);
    QCoro::Task<QList<model::GifData>> listFavoriteGifs();
    QCoro::Task<QList<model::GroupResult>> searchGroups(QString query);
    QCoro::Task<QList<model::MessageHit>> searchMessages(QString query);
    QCoro::Task<std::optional<TranslationResult>> translateText(QString text, QString targetLang);
    QCoro::Task<std::optional<model::LinkPreview>> unfurlLink(QString url);
    // Same page type as fetchHistory, but a failure goes through a different style, so the two are
    // not interchangeable for error handling.
    QCoro::Task<HistoryPage> getThread(QString chatId, QString rootMessageId);
    QCoro::Task<std::optional<DiscussionInfo>> getDiscussion(QString chatId, QString postId);
    QCoro::Task<QList<model::UserResult>> searchUsers(QString query);
    QCoro::Task<QList<model::SuggestionPost>> listSuggestions(QString chatId);
    QCoro::Task<void> suggestPost(QString chatId, QString text);
    QCoro::Task<void> approveSuggestion(QString chatId, QString suggestionId);
    QCoro::Task<void> rejectSuggestion(QString chatId, QString suggestionId);

    // Administration (see AdminOperations).
    QCoro::Task<model::Chat> createChat(QString userId);
    // Returns a bare Chat with no none case, unlike joinByInvite, so there is nothing in the type
    // to test for failure.
    QCoro::Task<model::Chat> createGroup(QString name, QString description, QStringList memberIds, QString kind);
    QCoro::Task<std::optional<model::InvitePreview>> previewInvite(QString token);
    QCoro::Task<std::optional<model::Chat>> joinByInvite(QString token);
    QCoro::Task<void> setChatInfo(QString chatId, QString name, QString description);
    QCoro::Task<std::optional<QString>> setChatUsername(QString chatId, QString username);
    QCoro::Task<void> setChatAvatar(QString chatId, QString avatarUrl);
    QCoro::Task<void> setChatSettings(QString chatId, ChatSettings settings);
    // All three settings travel in each call; to change one, pass the current values of the other
    // two.
    QCoro::Task<void> setChatPrefs(QString chatId, bool archived, bool mute, bool pin);
    QCoro::Task<void> setDefaultPermissions(QString chatId, qint64 perms);
    QCoro::Task<void> setDiscussionGroup(QString chatId, QString groupId);
    QCoro::Task<void> transferOwnership(QString chatId, QString userId);
    QCoro::Task<bool> deleteOwnedGroup(QString chatId);
    // An optional around the list lets a caller tell "no answer" from "no members found", which
    // the bare lists below cannot do.
    QCoro::Task<std::optional<QList<model::ChatMember>>> getChatMembers(
        QString chatId, QString query, QString filter = QStringLiteral("all"));
    QCoro::Task<std::optional<model::ChatAdminState>> getChatAdminState(QString chatId);
    QCoro::Task<void> addMembers(QString chatId, QStringList userIds);
    QCoro::Task<std::optional<QString>> removeMember(QString chatId, QString userId);
    // Leaving out the defaults sends them as real values: setMemberRole(chat, user, true) passes
    // anon false, rights 0 and an empty title.
    QCoro::Task<void> setMemberRole(
        QString chatId, QString userId, bool admin, bool anon = false, qint64 rights = 0, QString title = {});
    QCoro::Task<void> restrictMember(QString chatId, QString userId, qint64 perms, qint64 until, bool lift = false);
    QCoro::Task<void> banMember(QString chatId, QString userId);
    QCoro::Task<void> unbanMember(QString chatId, QString userId);
    QCoro::Task<QList<model::AdminActionEntry>> getRecentActions(QString chatId);
    QCoro::Task<QList<model::InviteLink>> listInviteLinks(QString chatId);
    // Both limits must be given here, whereas createGuildInvite fills them with 0 when they are
    // left out.
    QCoro::Task<std::optional<model::InviteLink>> createInviteLink(QString chatId, qint64 expiresAt, int usageLimit);
    QCoro::Task<void> revokeInviteLink(QString chatId, QString token);

    // Guilds (see GuildOperations).
    QCoro::Task<QList<model::Guild>> fetchGuilds();
    QCoro::Task<std::optional<model::GuildSnapshot>> getGuild(QString guildId);
    QCoro::Task<QList<model::GuildMemberInfo>> getGuildMembers(QString guildId, QString query = {});
    QCoro::Task<QList<model::GuildBan>> listGuildBans(QString guildId);
    QCoro::Task<QList<model::AuditEntry>> getGuildAuditLog(QString guildId);
    QCoro::Task<std::optional<model::GuildInvitePreview>> previewGuildInvite(QString slug);
    QCoro::Task<std::optional<model::GuildSnapshot>> createGuild(QString name, QString templateName);
    QCoro::Task<std::optional<model::GuildSnapshot>> joinGuildBySlug(QString slug);
    // Yields a Guild and not a GuildSnapshot, so a caller that shows a snapshot needs getGuild for
    // a new one.
    QCoro::Task<std::optional<model::Guild>> updateGuild(QString guildId, GuildChanges changes);
    QCoro::Task<std::optional<QString>> setGuildUsername(QString guildId, QString username);
    QCoro::Task<bool> leaveGuild(QString guildId);
    QCoro::Task<bool> deleteGuild(QString guildId);
    QCoro::Task<std::optional<model::InviteLink>> createGuildInvite(
        QString guildId, qint64 expiresAt = 0, int usageLimit = 0);
    QCoro::Task<std::optional<model::Chat>> createGuildChannel(
        QString guildId, QString name, QString kind, QString parentId);
    QCoro::Task<bool> deleteGuildChannel(QString guildId, QString channelId);
    QCoro::Task<std::optional<model::GuildCategory>> createGuildCategory(QString guildId, QString name);
    QCoro::Task<void> reorderChannels(QString guildId, std::vector<ChannelMove> moves);
    QCoro::Task<std::optional<model::GuildRole>> createRole(QString guildId, QString name, QString color, qint64 perms);
    QCoro::Task<std::optional<model::GuildRole>> updateRole(QString guildId, QString roleId, RoleChanges changes);
    QCoro::Task<bool> deleteRole(QString guildId, QString roleId);
    QCoro::Task<void> banGuildMember(QString guildId, QString userId, QString reason = {});
    QCoro::Task<void> unbanGuildMember(QString guildId, QString userId);
    QCoro::Task<void> kickGuildMember(QString guildId, QString userId, QString reason = {});
    QCoro::Task<void> timeoutMember(QString guildId, QString userId, qint64 untilMs, QString reason = {});
    QCoro::Task<std::optional<model::VoiceJoin>> joinVoice(QString guildId, QString channelId);
    QCoro::Task<void> leaveVoice(QString guildId, QString channelId);
    // Deafened comes before muted; with three bools in a row the compiler will not notice a wrong
    // order.
    QCoro::Task<void> updateVoiceState(QString guildId, QString channelId, bool deafened, bool muted, bool streaming);

    // Opens the live event stream when it is not open and a token is held.
    void connect();
    // Drops a pending reconnect, closes the stream and connects again.
    void reconnect();

    // Asked of the session's stream at each call; nothing is cached here.
    bool isSubscribed() const;
    bool reconnectPending() const;

    // Encrypted direct chats: texts of older chats are opened, nothing new is encrypted.
    crypto::E2eeService &e2ee();
    QCoro::Task<bool> e2eeActiveFor(QString chatId);
    // Returns no task, so a caller has nothing to await and gets no result back.
    void setE2eeAccountKey(QString password, QString userId);
    QCoro::Task<void> publishE2eeKeys();
    QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchPreKeyBundle(QString userId);
    E2eeHooks &e2eeHooks();
    // Told when a peer's identity key changes (the application state ignores it).
    void setOnIdentityChanged(std::function<void(const QString &userId)> hook);

private:
    // Sole owner of the session. The two pointers below lead into it and own nothing, so replacing
    // the session would mean fetching both again.
    std::unique_ptr<ServerSession> m_session;
    ServiceCore *m_corePtr = nullptr; // the session's
    // Null only before the constructor has filled it and once the destructor has begun; the
    // methods use it without a check.
    E2eeHooks *m_e2ee = nullptr; // the session's opener
};

} // namespace services
