#include "services/FailureStyle.h"

#include "services/ServiceCore.h"

#include <array>
#include <utility>

namespace services {

namespace {

struct Row
{
    std::string_view operation;
    OnFailure onFailure;
};

using enum OnFailure;

// Every operation of the server client with what its callers see when it fails. Operations with their
// own shape (sendText, translateText, ring, createGroup, createGuild and the status words) keep a row
// for the line they print, if any.
constexpr std::array kStyles = std::to_array<Row>({
    // Chats and messages.
    {"fetchChats", Pass},
    {"fetchHistory", Pass},
    {"sendText", LogNothing},
    {"setDraft", LogNothing},
    {"markRead", LogNothing},
    {"markUnread", LogNothing},
    {"sendTyping", LogNothing},
    {"setActivity", Nothing},
    {"ring", Pass}, // "ring" and "invite" only; other kinds are ignored
    {"editMessage", LogPass},
    {"deleteMessage", LogPass},
    {"pinMessage", LogPass},
    {"reactMessage", LogPass},
    {"clearHistory", LogPass},
    {"forwardMessages", Nothing},
    {"toggleFavoriteGif", Pass},
    {"votePoll", LogNothing},
    {"addPollOption", LogNothing},
    {"closePoll", LogNothing},
    {"getUser", Nothing},
    {"listFavoriteGifs", Nothing},
    {"searchGroups", Nothing},
    {"searchMessages", Nothing},
    {"translateText", Nothing},
    {"unfurlLink", Nothing},
    {"getThread", Nothing},
    {"getDiscussion", Nothing},
    {"searchUsers", Pass},
    {"listSuggestions", Pass},
    {"suggestPost", Pass},
    {"approveSuggestion", Pass},
    {"rejectSuggestion", Pass},
    // Administration.
    {"createChat", Pass},
    {"createGroup", Pass},
    {"previewInvite", Nothing},
    {"joinByInvite", Nothing},
    {"setChatInfo", LogPass},
    {"setChatUsername", Nothing},
    {"setChatAvatar", LogPass},
    {"setChatSettings", LogPass},
    {"setChatPrefs", LogNothing},
    {"setDefaultPermissions", LogPass},
    {"setDiscussionGroup", Pass},
    {"transferOwnership", LogPass},
    {"deleteOwnedGroup", Nothing},
    {"getChatMembers", Nothing},
    {"getChatAdminState", Nothing},
    {"addMembers", LogPass},
    {"removeMember", Nothing},
    {"setMemberRole", LogPass},
    {"restrictMember", LogPass},
    {"banMember", LogPass},
    {"unbanMember", LogPass},
    {"getRecentActions", Nothing},
    {"listInviteLinks", Nothing},
    {"createInviteLink", Nothing},
    {"revokeInviteLink", LogPass},
    // Guilds.
    {"fetchGuilds", LogNothing},
    {"getGuild", LogNothing},
    {"getGuildMembers", LogNothing},
    {"listGuildBans", Nothing},
    {"getGuildAuditLog", Nothing},
    {"previewGuildInvite", Nothing},
    {"createGuild", LogNothing}, // only for a call that never reached the service
    {"joinGuildBySlug", LogNothing},
    {"updateGuild", LogNothing},
    {"setGuildUsername", Nothing},
    {"leaveGuild", LogNothing},
    {"deleteGuild", LogNothing},
    {"createGuildInvite", LogNothing},
    {"createGuildChannel", LogNothing},
    {"deleteGuildChannel", LogNothing},
    {"createGuildCategory", LogNothing},
    {"reorderChannels", LogPass},
    {"createRole", LogNothing},
    {"updateRole", LogNothing},
    {"deleteRole", Nothing},
    {"banGuildMember", LogPass},
    {"unbanGuildMember", LogPass},
    {"kickGuildMember", LogPass},
    {"timeoutMember", LogPass},
    {"joinVoice", LogNothing},
    {"leaveVoice", LogNothing},
    {"updateVoiceState", LogNothing},
});

bool logs(OnFailure style)
{
    return style == LogPass || style == LogNothing;
}

bool throws(OnFailure style)
{
    return style == Pass || style == LogPass;
}

std::optional<QString> wordFor(const VoidResult &result, std::initializer_list<std::pair<int, const char *>> words)
{
    if (result.ok())
        return std::nullopt;
    for (const auto &[code, word] : words) {
        if (result.code == code)
            return QString::fromLatin1(word);
    }
    return QStringLiteral("error");
}

} // namespace

OnFailure onFailureOf(std::string_view operation)
{
    for (const Row &row : kStyles) {
        if (row.operation == operation)
            return row.onFailure;
    }
    Q_ASSERT_X(false, "onFailureOf", "an operation without a failure style");
    return LogNothing;
}

ServiceError toServiceError(int code, const QString &message)
{
    return ServiceError(code, message);
}

void applyFailure(const char *operation, Status status, int code, const QString &message, bool closed)
{
    if (status == Status::Ok)
        return;
    const OnFailure style = onFailureOf(operation);
    if (logs(style) && !closed)
        ServiceCore::logFail(QLatin1String(operation), toServiceError(code, message).text());
    if (throws(style))
        throw toServiceError(code, message);
}

namespace styled {

QCoro::Task<void> done(const char *operation, QCoro::Task<VoidResult> task)
{
    const VoidResult result = co_await std::move(task);
    applyFailure(operation, result);
}

QCoro::Task<bool> succeeded(const char *operation, QCoro::Task<VoidResult> task)
{
    const VoidResult result = co_await std::move(task);
    applyFailure(operation, result);
    co_return result.ok();
}

QCoro::Task<std::optional<QString>> usernameWord(QCoro::Task<VoidResult> task)
{
    const VoidResult result = co_await std::move(task);
    co_return wordFor(result, {{6, "taken"}, {3, "invalid"}});
}

QCoro::Task<std::optional<QString>> removalWord(QCoro::Task<VoidResult> task)
{
    const VoidResult result = co_await std::move(task);
    co_return wordFor(result, {{9, "owner"}});
}

QCoro::Task<void> ring(QString kind, QCoro::Task<VoidResult> task)
{
    const VoidResult result = co_await std::move(task);
    // Only the caller starting a call needs to know the ring never left; the other signals are best effort.
    if (kind == QLatin1String("ring") || kind == QLatin1String("invite"))
        applyFailure("ring", result);
}

QCoro::Task<std::optional<model::Message>> sendText(QCoro::Task<Result<model::Message>> task)
{
    Result<model::Message> result = co_await std::move(task);
    if (result.ok())
        co_return std::move(*result.value);
    if (result.isClosed())
        co_return std::nullopt;
    // gRPC reports a call that never reached the service (no network, refused connection) as code 14:
    // that is the send that never left, which the line marks as offline.
    if (result.unreached()) {
        ServiceCore::logLine(QStringLiteral("[TalvikService] sendText failed (offline?): ")
            + toServiceError(result.code, result.message).text());
        co_return std::nullopt;
    }
    applyFailure("sendText", result);
    co_return std::nullopt;
}

QCoro::Task<std::optional<TranslationResult>> translation(QCoro::Task<Result<TranslationResult>> task)
{
    Result<TranslationResult> result = co_await std::move(task);
    if (result.ok())
        co_return std::move(*result.value);
    if (result.code == 14)
        co_return TranslationResult{}; // the translation service is unavailable: ok stays false
    co_return std::nullopt;
}

} // namespace styled

} // namespace services
