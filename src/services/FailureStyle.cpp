#include "services/FailureStyle.h"

#include "services/ServiceCore.h"
#include "services/ServiceErrors.h"

#include <array>

namespace services {

namespace {

// When a call never reached the service, some operations print otherwise than for a refusal.
enum class Unreached {
    AsAnyFailure,
    OnlyLogged, // only a call that never reached the service prints its line
    MarkedOffline, // the line says "(offline?)"
};

struct Row
{
    std::string_view operation;
    OnFailure onFailure;
    Unreached unreached = Unreached::AsAnyFailure;
};

using enum OnFailure;

// Every operation of the server client with what its callers see when it fails.
constexpr std::array kStyles = std::to_array<Row>({
    // Chats and messages.
    {"fetchChats", Pass},
    {"fetchHistory", Pass},
    {"sendText", LogNothing, Unreached::MarkedOffline},
    {"setDraft", LogNothing},
    {"markRead", LogNothing},
    {"markUnread", LogNothing},
    {"sendTyping", LogNothing},
    {"setActivity", Nothing},
    {"ring", Pass}, // the caller starting a call ("ring", "invite") needs to know; other signals are best effort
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
    {"createGroup", Pass}, // a refusal's text is shown to the user
    {"previewInvite", Nothing},
    {"joinByInvite", Nothing},
    {"setChatInfo", LogPass},
    {"setChatUsername", Nothing}, // a word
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
    {"removeMember", Nothing}, // a word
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
    {"createGuild", LogNothing, Unreached::OnlyLogged}, // a refusal's text is shown to the user
    {"joinGuildBySlug", LogNothing},
    {"updateGuild", LogNothing},
    {"setGuildUsername", Nothing}, // a word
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

struct Word
{
    std::string_view operation;
    int code;
    const char *word;
};

// The operations answered with a status word, by gRPC code; any other failure is "error".
constexpr std::array kWords = std::to_array<Word>({
    {"setChatUsername", 6, "taken"},
    {"setChatUsername", 3, "invalid"},
    {"setGuildUsername", 6, "taken"},
    {"setGuildUsername", 3, "invalid"},
    {"removeMember", 9, "owner"},
});

const Row &rowOf(std::string_view operation)
{
    for (const Row &row : kStyles) {
        if (row.operation == operation)
            return row;
    }
    Q_ASSERT_X(false, "onFailureOf", "an operation without a failure style");
    static constexpr Row kUnknown{"", LogNothing};
    return kUnknown;
}

} // namespace

OnFailure onFailureOf(std::string_view operation)
{
    return rowOf(operation).onFailure;
}

bool failurePasses(std::string_view operation)
{
    const OnFailure style = onFailureOf(operation);
    return style == Pass || style == LogPass;
}

void logFailure(const char *operation, Status status, int code, const QString &message, bool unreached)
{
    if (status == Status::Ok)
        return;
    const Row &row = rowOf(operation);
    const QString error = ServiceError(code, message).text();
    if (unreached && row.unreached == Unreached::MarkedOffline) {
        ServiceCore::logLine(QStringLiteral("[TalvikService] ") + QLatin1String(operation)
            + QStringLiteral(" failed (offline?): ") + error);
        return;
    }
    const bool logs = row.onFailure == LogPass || row.onFailure == LogNothing;
    if (logs && (unreached || row.unreached != Unreached::OnlyLogged))
        ServiceCore::logFail(QLatin1String(operation), error);
}

std::optional<QString> failureWord(std::string_view operation, const VoidResult &result)
{
    bool hasWords = false;
    for (const Word &w : kWords) {
        if (w.operation != operation)
            continue;
        hasWords = true;
        if (!result.ok() && result.code == w.code)
            return QString::fromLatin1(w.word);
    }
    if (!hasWords || result.ok())
        return std::nullopt;
    return QStringLiteral("error");
}

} // namespace services
