#pragma once

// What the server client tells the application state, one small record per kind of event. Records
// only: the state layer includes this header and never sees a wire type.
#include "models/Activity.h"
#include "models/Message.h"
#include "models/PollData.h"
#include "models/Reaction.h"
#include "models/VoiceState.h"

#include <QString>

#include <variant>
#include <vector>

namespace services {

// A new message (an envelope of any other type that carries one).
struct MessageEvent
{
    QString chatId;
    model::Message message;
};
struct TypingEvent
{
    QString chatId;
    QString userName;
    QString userId;
    QString action;
};
struct DraftEvent
{
    QString chatId;
    QString text;
};
struct CommentsEvent
{
    QString chatId;
    QString postId;
    int count = 0;
};
struct ReadEvent
{
    QString chatId;
    QString readerId;
    qint64 upToSeq = 0;
    int count = 0;
};
struct DeleteEvent
{
    QString chatId;
    QString messageId;
};
struct ModHideEvent
{
    QString chatId;
    QString messageId;
};
// The new text: plain, an inner payload, or the placeholder when an encrypted edit did not open.
struct EditEvent
{
    QString chatId;
    QString messageId;
    QString text;
    // The text came out of an envelope: only then may it carry an inner payload. A plain edit that
    // looks like one is the user's own text.
    bool opened = false;
};
struct ReactEvent
{
    QString chatId;
    QString messageId;
    std::vector<model::Reaction> reactions;
    QString roster; // records separated by U+001E, fields by U+001F
};
struct PollEvent
{
    QString chatId;
    QString messageId;
    model::PollData poll;
};
struct PresenceEvent
{
    QString userId;
    bool online = false;
};
struct ActivityEvent
{
    QString userId;
    model::Activity activity;
};
struct PinEvent
{
    QString chatId;
    QString messageId;
};
struct UnpinEvent
{
    QString chatId;
};
struct ModerationEvent
{
    QString chatId;
    QString targetUserId;
    QString action;
};
struct StaffReportEvent
{ };
struct StaffNoticeEvent
{ };
struct StaffQueueEvent
{
    qint64 atMs = 0;
};
struct GuildEvent
{
    QString guildId;
    QString event;
};
struct VoiceEvent
{
    model::VoiceState state;
};
struct RingEvent
{
    QString chatId;
    QString kind;
    QString mode;
    QString callerName;
    QString callerId;
};
// The live stream is subscribed again after the first time: events sent meanwhile are lost.
struct ReconnectedEvent
{ };
// Encrypted texts shown as the placeholder can now be opened (the key set-up or a vault read ended):
// chats and history are worth loading again.
struct TextsOpenableEvent
{ };
// A text send was refused by the chat's slow mode.
struct SlowModeEvent
{
    QString chatId;
    int seconds = 0;
};
// A text send was refused because the user may not write yet.
struct WriteBannedEvent
{ };
// The live stream failed with the permanent-ban error; nothing reconnects.
struct PermanentBanEvent
{ };
// The live stream was refused as unauthenticated while a token is held: the session may have been ended
// elsewhere (revoked from another device).
struct SessionRefusedEvent
{ };

using LiveEvent = std::variant<MessageEvent, TypingEvent, DraftEvent, CommentsEvent, ReadEvent, DeleteEvent,
    ModHideEvent, EditEvent, ReactEvent, PollEvent, PresenceEvent, ActivityEvent, PinEvent, UnpinEvent, ModerationEvent,
    StaffReportEvent, StaffNoticeEvent, StaffQueueEvent, GuildEvent, VoiceEvent, RingEvent, ReconnectedEvent,
    TextsOpenableEvent, SlowModeEvent, WriteBannedEvent, PermanentBanEvent, SessionRefusedEvent>;

// The application state's side of the server client: every event arrives here, on the event loop,
// in stream order. An exception thrown here is logged and the next event is still delivered.
class LiveEventSink
{
public:
    virtual ~LiveEventSink() = default;
    virtual void onEvent(const LiveEvent &event) = 0;
};

} // namespace services
