/*
 * Stores chat-list entries as JSON, reads them back, and builds the ids of one-to-one and
 * saved-messages chats. Many optional fields are written only when they differ from their default,
 * and reading restores that default for a missing key. The fields the header marks as not stored
 * are absent from both directions, so a chat that has been read back is incomplete until its owner
 * fills them in. A new stored field has to be added to toJson and fromJson under the same key.
 */
#include "models/Chat.h"

#include "models/JsonReader.h"
#include "models/LocalTime.h"

namespace model {

Json Chat::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonText(id);
    json["name"] = jsonText(name);
    json["av"] = jsonText(av);
    json["txt"] = jsonText(txt);
    if (!avatarUrl.isEmpty())
        json["avatarUrl"] = jsonText(avatarUrl);
    json["online"] = online;
    json["prev"] = jsonText(prev);
    json["time"] = jsonText(time);
    // Zero means unknown and is left out; a negative time is dropped as well and reads back as 0.
    if (timeUnix > 0)
        json["timeUnix"] = timeUnix;
    if (!linkedChatId.isEmpty())
        json["linkedChatId"] = jsonText(linkedChatId);
    if (signMessages)
        json["signMessages"] = true;
    if (callsDisabled)
        json["callsDisabled"] = true;
    json["unread"] = unread;
    json["pin"] = pin;
    json["mute"] = mute;
    json["archived"] = archived;
    if (!peerId.isEmpty())
        json["peerId"] = jsonText(peerId);
    if (!pinnedMessageId.isEmpty())
        json["pinnedMessageId"] = jsonText(pinnedMessageId);
    if (pinned)
        json["pinned"] = pinned->toJson();
    json["status"] = jsonText(status);
    json["group"] = group;
    json["bot"] = bot;
    if (!kind.isEmpty())
        json["kind"] = jsonText(kind);
    // This key is spelled with an underscore, unlike its neighbours; fromJson must use the same
    // spelling or stored owners are lost.
    if (!ownerId.isEmpty())
        json["owner_id"] = jsonText(ownerId);
    if (!description.isEmpty())
        json["description"] = jsonText(description);
    if (!username.isEmpty())
        json["username"] = jsonText(username);
    if (memberCount > 0)
        json["memberCount"] = memberCount;
    if (onlineCount > 0)
        json["onlineCount"] = onlineCount;
    if (verified)
        json["verified"] = true;
    if (!emojiStatus.isEmpty())
        json["emojiStatus"] = jsonText(emojiStatus);
    return json;
}

std::optional<Chat> Chat::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "Chat");
    Chat chat;
    // Only these four texts are required; toJson writes them even when empty.
    chat.id = in.requiredText("id");
    chat.name = in.requiredText("name");
    chat.av = in.requiredText("av");
    chat.txt = in.requiredText("txt");
    chat.avatarUrl = in.text("avatarUrl");
    chat.online = in.flag("online");
    chat.prev = in.text("prev");
    chat.time = in.text("time");
    chat.timeUnix = in.number("timeUnix");
    chat.linkedChatId = in.text("linkedChatId");
    chat.signMessages = in.flag("signMessages");
    chat.callsDisabled = in.flag("callsDisabled");
    chat.unread = in.integer("unread");
    chat.pin = in.flag("pin");
    chat.mute = in.flag("mute");
    chat.archived = in.flag("archived");
    chat.peerId = in.text("peerId");
    chat.pinnedMessageId = in.text("pinnedMessageId");
    chat.pinned = in.optionalObject<ReplyQuote>("pinned");
    chat.status = in.text("status");
    chat.group = in.flag("group");
    chat.bot = in.flag("bot");
    chat.kind = in.text("kind");
    chat.ownerId = in.text("owner_id");
    chat.description = in.text("description");
    chat.username = in.text("username");
    chat.memberCount = in.number("memberCount");
    chat.onlineCount = in.number("onlineCount");
    chat.verified = in.flag("verified");
    chat.emojiStatus = in.text("emojiStatus");
    // Checked after the last read, so a problem with any field rejects the whole chat instead of
    // returning part of it.
    if (!in.finish(error))
        return std::nullopt;
    return chat;
}

Chat Chat::copyWith(const Changes &changes) const
{
    Chat copy = *this;
    if (changes.name)
        copy.name = *changes.name;
    // A given but empty description clears the old one; only an unset field keeps it.
    if (changes.description)
        copy.description = *changes.description;
    if (changes.username)
        copy.username = *changes.username;
    if (changes.signMessages)
        copy.signMessages = *changes.signMessages;
    if (changes.callsDisabled)
        copy.callsDisabled = *changes.callsDisabled;
    return copy;
}

bool Chat::isGuildChannel() const
{
    // The kind is tested too because guildId is not stored: after a read, "guild_text" still marks
    // a guild channel.
    return !guildId.isEmpty() || kind.startsWith(QLatin1String("guild_"));
}

QString Chat::timeLabel() const
{
    return LocalTime::hourMinute(timeUnix, time);
}

QString Chat::directChatId(const QString &userA, const QString &userB)
{
    // QString's operator< compares UTF-16 code units, which is the order both clients agree on.
    const bool aFirst = !(userB < userA);
    // For "b7" and "a3" the second sorts first, giving "dm_a3_b7" whichever way round they are
    // passed. Order is by text, not number, so "10" comes before "9". Equal ids give the same form
    // as savedChatId.
    return QStringLiteral("dm_") + (aFirst ? userA : userB) + QLatin1Char('_') + (aFirst ? userB : userA);
}

QString Chat::savedChatId(const QString &ownUserId)
{
    if (ownUserId.isEmpty())
        return QStringLiteral("saved_local");
    return QStringLiteral("dm_") + ownUserId + QLatin1Char('_') + ownUserId;
}

} // namespace model
