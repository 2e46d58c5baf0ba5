/*
 * Turns the call windows' messages into JSON text and back. Incoming text goes through `parse`,
 * which yields a null value for anything unreadable, so decoders can test the shape instead of
 * handling errors. They differ in strictness: a snapshot with one field of the wrong type is
 * rejected whole, while window arguments, the end report and the incoming ring fall back field by
 * field. Keys are written in insertion order because `Json` is the ordered variant.
 */
#include "features/calls/CallMessages.h"

#include "util/JsonText.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace calls {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &s)
{
    return s.toStdString();
}

QString text(const Json &j, const char *key, const QString &fallback = {})
{
    const auto it = j.find(key);
    // A value of the wrong type counts as missing, so reading a field this way cannot throw.
    if (it == j.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

bool flag(const Json &j, const char *key, bool fallback)
{
    const auto it = j.find(key);
    // No conversion: the number 1 or the string "true" gives the fallback.
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// With the shared nesting limit: another process's text may nest as deep as it likes.
Json parse(const QString &text)
{
    return util::parseJsonText<Json>(text.toUtf8()).value_or(Json());
}

Json parseObject(const QString &text)
{
    Json j = parse(text);
    // A failed parse, an array or a bare value becomes an empty object, from which callers read
    // their fallbacks.
    return j.is_object() ? j : Json::object();
}

} // namespace

QString CallSnapshot::encode() const
{
    Json parts = Json::array();
    // `this->` is needed because the local array hides the member. Each braced list of key and
    // value pairs becomes one JSON object.
    for (const auto &p : this->parts)
        parts.push_back({{"id", utf8(p.id)}, {"name", utf8(p.name)}, {"mic", p.mic}, {"speaking", p.speaking}});
    const Json j{{"chatId", utf8(chatId)}, {"sec", sec}, {"muted", muted}, {"connected", connected}, {"parts", parts}};
    return QString::fromStdString(j.dump());
}

std::optional<CallSnapshot> CallSnapshot::decode(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const Json j = parse(text);
    if (!j.is_object())
        return std::nullopt;
    CallSnapshot s;
    // True means "carry on": a missing or null key leaves the default in `out`, and only a value
    // of another type returns false and rejects the snapshot.
    auto stringAt = [](const Json &o, const char *key, QString &out) {
        const auto it = o.find(key);
        if (it == o.end() || it->is_null())
            return true;
        if (!it->is_string())
            return false;
        out = QString::fromStdString(it->get<std::string>());
        return true;
    };
    auto boolAt = [](const Json &o, const char *key, bool &out) {
        const auto it = o.find(key);
        if (it == o.end() || it->is_null())
            return true;
        if (!it->is_boolean())
            return false;
        out = it->get<bool>();
        return true;
    };
    if (!stringAt(j, "chatId", s.chatId) || !boolAt(j, "muted", s.muted) || !boolAt(j, "connected", s.connected))
        return std::nullopt;
    if (const auto sec = j.find("sec"); sec != j.end() && !sec->is_null()) {
        if (!sec->is_number())
            return std::nullopt;
        const double v = sec->get<double>();
        // Checked before the cast, since converting a double outside the range of `qint64` is
        // undefined. The cast drops fractions, so 12.9 becomes 12.
        if (!std::isfinite(v) || std::abs(v) > 9.0e15)
            return std::nullopt;
        s.sec = static_cast<qint64>(v);
    }
    if (const auto parts = j.find("parts"); parts != j.end() && !parts->is_null()) {
        if (!parts->is_array())
            return std::nullopt;
        for (const Json &entry : *parts) {
            // One bad entry rejects the whole snapshot rather than yielding a shorter list of
            // participants.
            if (!entry.is_object())
                return std::nullopt;
            CallPartInfo p;
            if (!stringAt(entry, "id", p.id) || !stringAt(entry, "name", p.name) || !boolAt(entry, "mic", p.mic)
                || !boolAt(entry, "speaking", p.speaking))
                return std::nullopt;
            s.parts << p;
        }
    }
    return s;
}

QString CallWinArgs::encode() const
{
    Json j;
    j["w"] = "callwin";
    j["chatId"] = utf8(chatId);
    j["chatName"] = utf8(chatName);
    j["initials"] = utf8(initials);
    j["avatar"] = utf8(avatar);
    // Written as null when empty; `decode` takes null for a missing string and gives back the
    // empty one.
    j["avatarUrl"] = avatarUrl.isEmpty() ? Json(nullptr) : Json(utf8(avatarUrl));
    j["selfId"] = utf8(selfId.isEmpty() ? QStringLiteral("me") : selfId);
    j["selfName"] = utf8(selfName);
    j["video"] = video;
    j["group"] = group;
    // The admin flag is written as true for group calls alone, whatever the field holds.
    j["admin"] = group && admin;
    // An unset accent is replaced here, so the receiver reads a set one and cannot tell the
    // difference.
    j["accent"] = accent.value_or(0xFF7C5CFFu);
    j["lobby"] = lobby;
    j["publishMic"] = publishMic;
    return QString::fromStdString(j.dump());
}

CallWinArgs CallWinArgs::decode(const QString &arguments)
{
    const Json j = parseObject(arguments);
    CallWinArgs a;
    a.chatId = text(j, "chatId");
    a.chatName = text(j, "chatName");
    a.initials = text(j, "initials");
    a.avatar = text(j, "avatar");
    a.avatarUrl = text(j, "avatarUrl");
    // The same fallback as in `encode`, for text that lacks the key.
    a.selfId = text(j, "selfId", QStringLiteral("me"));
    a.selfName = text(j, "selfName");
    a.video = flag(j, "video", false);
    a.group = flag(j, "group", false);
    a.admin = flag(j, "admin", false);
    if (const auto it = j.find("accent"); it != j.end() && it->is_number_integer()) {
        // Read as 64 bits because a colour with a high top byte exceeds a signed 32-bit integer:
        // 0xFF7C5CFF is 4286340351. Values such as -1 or 4294967296 fail the range check and leave
        // the accent unset.
        const auto v = it->get<long long>();
        if (v >= 0 && v <= 0xFFFFFFFFLL)
            a.accent = static_cast<quint32>(v);
    }
    a.lobby = flag(j, "lobby", false);
    a.publishMic = flag(j, "publishMic", true);
    return a;
}

CallEnded CallEnded::decode(const QString &message)
{
    const Json j = parseObject(message);
    CallEnded ended;
    // Unlike in the snapshot, an unusable duration keeps its default and the other fields are
    // still read.
    if (const auto it = j.find("sec"); it != j.end() && it->is_number()) {
        const double v = it->get<double>();
        if (std::isfinite(v) && std::abs(v) < 9.0e15)
            ended.sec = static_cast<qint64>(v);
    }
    ended.chatId = text(j, "chatId");
    ended.reason = text(j, "reason");
    return ended;
}

std::optional<CallMeta> CallMeta::decode(const QString &text)
{
    // Empty text means "no details" and gives an empty result, whereas broken text or a non-object
    // gives `nullopt`.
    const Json j = parse(text.isEmpty() ? QStringLiteral("{}") : text);
    if (!j.is_object())
        return std::nullopt;
    CallMeta meta;
    if (const auto name = j.find("name"); name != j.end() && name->is_string())
        meta.name = QString::fromStdString(name->get<std::string>());
    // An empty address is treated as absent and does not overwrite the default.
    if (const auto url = j.find("avatarUrl"); url != j.end() && url->is_string() && !url->get<std::string>().empty())
        meta.avatarUrl = QString::fromStdString(url->get<std::string>());
    if (const auto accent = j.find("accent"); accent != j.end() && accent->is_number_integer()) {
        const auto v = accent->get<long long>();
        if (v >= 0 && v <= 0xFFFFFFFFLL)
            meta.accent = static_cast<quint32>(v);
    }
    const auto admin = j.find("admin");
    const auto chat = j.find("chatId");
    // Taken as a pair or not at all, so an admin flag is not passed on without the chat it came
    // with.
    if (admin != j.end() && admin->is_boolean() && chat != j.end() && chat->is_string()) {
        meta.admin = admin->get<bool>();
        meta.chatId = QString::fromStdString(chat->get<std::string>());
    }
    return meta;
}

QString callArgText(const QString &argument, const char *key)
{
    // Empty text, broken JSON and a missing key all give an empty string.
    return text(parseObject(argument.isEmpty() ? QStringLiteral("{}") : argument), key);
}

std::pair<QString, QString> parseRemoteCallKind(const QString &kind, const QString &chatId)
{
    static const QString invite = QStringLiteral("invite:");
    // "invite:abc" gives the chat "abc" and the kind "invite". A bare "invite:" has no id after
    // the prefix and passes through unchanged with the given chat.
    if (kind.startsWith(invite) && kind.size() > invite.size())
        return {kind.mid(invite.size()), QStringLiteral("invite")};
    return {chatId, kind};
}

QString incomingInitials(const QString &initials, const QString &callerName)
{
    // Given initials win, then the first character of the name in upper case ("anna" gives "A"),
    // then a question mark.
    if (!initials.isEmpty())
        return initials;
    if (!callerName.isEmpty()) {
        // One whole character, also outside the basic plane.
        const qsizetype len = callerName.at(0).isHighSurrogate() && callerName.size() > 1 ? 2 : 1;
        return callerName.left(len).toUpper();
    }
    return QStringLiteral("?");
}

QString encodeIncomingArgs(const IncomingRingInfo &ring, quint32 accent)
{
    Json j;
    j["w"] = "incoming";
    j["chatId"] = ring.chatId.toStdString();
    // Falls back to the ringing chat, so the key holds an id whenever `chatId` does.
    j["joinChatId"] = (ring.joinChatId.isEmpty() ? ring.chatId : ring.joinChatId).toStdString();
    j["mode"] = ring.mode.toStdString();
    j["callerName"] = ring.callerName.toStdString();
    j["callerId"] = ring.callerId.toStdString();
    j["avatar"] = ring.avatar.toStdString();
    j["initials"] = ring.initials.toStdString();
    j["accent"] = accent;
    return QString::fromStdString(j.dump());
}

IncomingArgs IncomingArgs::decode(const QString &text)
{
    IncomingArgs a;
    const Json j = parse(text);
    // Unreadable text returns the defaults; there is no separate sign of failure.
    if (!j.is_object())
        return a;
    auto str = [&](const char *key) {
        const auto it = j.find(key);
        return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    a.chatId = str("chatId");
    a.mode = str("mode");
    a.callerName = str("callerName");
    a.initials = str("initials");
    if (const auto it = j.find("accent"); it != j.end() && it->is_number_integer()) {
        const auto v = it->get<long long>();
        if (v >= 0 && v <= 0xFFFFFFFFLL)
            a.accent = quint32(v);
    }
    return a;
}

QString encodeIncomingReply(const QString &chatId, std::optional<bool> video)
{
    Json j;
    j["chatId"] = chatId.toStdString();
    // Null keeps "no choice given" apart from false; `decodeIncomingReply` reads it back as
    // `nullopt`.
    j["video"] = video ? Json(*video) : Json(nullptr);
    return QString::fromStdString(j.dump());
}

std::pair<QString, std::optional<bool>> decodeIncomingReply(const QString &text)
{
    // A reply may also be a bare chat id: "c1" gives "c1" without a video choice, and
    // {"chatId":"c1","video":true} gives "c1" with true.
    if (!text.startsWith(QLatin1Char('{')))
        return {text, std::nullopt};
    const Json j = parse(text);
    // Text that starts with a brace but does not parse is returned whole as the id.
    if (!j.is_object())
        return {text, std::nullopt};
    QString chatId;
    // A missing or null id leaves it empty, while an id of another type returns the raw text.
    if (const auto it = j.find("chatId"); it != j.end() && !it->is_null()) {
        if (!it->is_string())
            return {text, std::nullopt};
        chatId = QString::fromStdString(it->get<std::string>());
    }
    std::optional<bool> video;
    if (const auto it = j.find("video"); it != j.end() && it->is_boolean())
        video = it->get<bool>();
    return {chatId, video};
}

} // namespace calls
