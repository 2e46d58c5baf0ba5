#pragma once

// Wire <-> record mapping of the server client (target services_mapping: no coroutines, so the fuzzers
// link it). Only services/ includes this header. Every function is pure: it reads its argument only and
// never fails on a decoded message.
#include "gen/Wire.h"
#include "models/Activity.h"
#include "models/AttachData.h"
#include "models/Chat.h"
#include "models/CircleVideo.h"
#include "models/GifData.h"
#include "models/Guild.h"
#include "models/GuildCategory.h"
#include "models/GuildMemberInfo.h"
#include "models/GuildRole.h"
#include "models/GuildSnapshot.h"
#include "models/InviteLink.h"
#include "models/MediaFile.h"
#include "models/Message.h"
#include "models/PollData.h"
#include "models/Reaction.h"
#include "models/ReplyQuote.h"
#include "models/VoiceData.h"
#include "models/VoiceState.h"

#include <QString>

#include <string>

namespace services {

// The start of an encrypted message text: U+0001 then "TLKE1:".
inline constexpr auto kEncryptedTextTag = "\x01TLKE1:";
// What any old encrypted text shows as.
inline constexpr auto kEncryptedPlaceholder = "Старое зашифрованное сообщение";

QString encryptedTextTag();
QString encryptedPlaceholder();
bool isEncryptedText(const QString &text);

// Text of a wire string (UTF-8).
QString wireText(const std::string &text);
std::string toWireText(const QString &text);
// Appends texts to a repeated string field of a request.
void addTexts(google::protobuf::RepeatedPtrField<std::string> *out, const QStringList &texts);

// A preview with an encrypted text inside: what precedes the tag, then the placeholder.
QString sanitizePreview(const QString &text);

model::Chat chatFromWire(const wire::Chat &chat);
model::Message messageFromWire(const wire::Message &message);
// A reaction summary; its list of reactors stays empty (the roster travels apart).
model::Reaction reactionFromWire(const wire::Reaction &reaction);
model::PollData pollFromWire(const wire::PollData &poll);
model::GifData gifFromWire(const wire::GifData &gif);
model::InviteLink inviteFromWire(const wire::InviteLinkPb &invite);
model::VoiceState voiceStateFromWire(const wire::VoiceState &state);
model::Activity activityFromWire(const wire::Activity &activity);

model::Guild guildFromWire(const wire::Guild &guild);
model::GuildRole roleFromWire(const wire::Role &role);
model::GuildCategory categoryFromWire(const wire::GuildCategory &category);
model::GuildMemberInfo guildMemberFromWire(const wire::GuildMember &member);
model::GuildSnapshot snapshotFromWire(const wire::GuildResponse &response);

// Records that travel back to the service.
wire::PollData pollToWire(const model::PollData &poll);
wire::Activity activityToWire(const model::Activity &activity);
wire::ReplyQuote replyToWire(const model::ReplyQuote &reply);
wire::GifData gifToWire(const model::GifData &gif);
wire::AttachData attachToWire(const model::AttachData &attach);
wire::VoiceData voiceToWire(const model::VoiceData &voice);
wire::CircleData circleToWire(const model::CircleVideo &circle);
wire::MediaItem mediaToWire(const model::MediaFile &file);

} // namespace services
