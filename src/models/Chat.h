#pragma once

#include "models/Json.h"
#include "models/ReplyQuote.h"

#include <QString>

#include <optional>

namespace model {

// One chat-list entry: one-to-one chat, group, channel, bot chat, saved messages or guild channel.
// Ids: "dm_" + the two user ids in code-unit order joined by "_" (own id twice for saved messages),
// "saved_local" while the own id is unknown, "gch_..." for guild channels.
struct Chat
{
    QString id;
    QString name;
    QString av; // avatar gradient, a colour or gradient string
    QString txt; // initials on the avatar
    QString avatarUrl;
    bool online = false;
    QString prev;
    QString time; // the server's display text
    qint64 timeUnix = 0; // Unix seconds; 0 = unknown
    QString linkedChatId;
    bool signMessages = false;
    bool callsDisabled = false;
    qint64 unread = 0;
    bool pin = false;
    bool mute = false;
    bool archived = false;
    QString peerId;
    QString pinnedMessageId;
    std::optional<ReplyQuote> pinned;
    QString status;
    bool group = false;
    bool bot = false;
    QString kind; // empty, "group", "channel", "guild_text", "guild_voice" or "guild_news"
    QString ownerId;
    QString description;
    QString username;
    // Not stored: the code that owns these sets them again after a read.
    bool saved = false;
    qint64 peerReadSeq = 0;
    QString guildId;
    QString parentId;
    qint64 position = 0;
    qint64 myPerms = 0;
    qint64 mentionCount = 0;
    QString draft;
    // Stored again.
    qint64 memberCount = 0;
    qint64 onlineCount = 0;
    bool verified = false;
    QString emojiStatus;

    // The settings the chat administration changes; an unset field keeps the current value.
    struct Changes
    {
        std::optional<QString> name = std::nullopt;
        std::optional<QString> description = std::nullopt;
        std::optional<QString> username = std::nullopt;
        std::optional<bool> signMessages = std::nullopt;
        std::optional<bool> callsDisabled = std::nullopt;
    };

    Json toJson() const;
    static std::optional<Chat> fromJson(const Json &json, QString *error = nullptr);
    Chat copyWith(const Changes &changes) const;

    bool isGuildChannel() const;
    // Local "HH:mm" of timeUnix; the server's `time` text when timeUnix is unknown.
    QString timeLabel() const;

    // "dm_" + both ids in code-unit order, so both sides build the same id.
    static QString directChatId(const QString &userA, const QString &userB);

    // The saved-messages chat: own id twice, or "saved_local" while the own id is unknown.
    static QString savedChatId(const QString &ownUserId);

    bool operator==(const Chat &) const = default;
};

} // namespace model
