/*
 * Turns one wire envelope into the typed event it stands for. The type word is looked up in a
 * table to get a kind, and a switch on that kind picks the fields to read; a word outside the
 * table leads to the message branch at the end. The encrypted-text test is a separate question
 * that LivePipeline asks first, on the raw envelope, because the mapping copies texts as they come
 * and does not look for the tag. Nothing here keeps state between calls.
 */
#include "services/LiveEventMapping.h"

#include "services/WireMapping.h"

#include <array>
#include <string_view>
#include <utility>

namespace services {

namespace {

enum class Kind {
    Typing,
    Draft,
    Comments,
    Read,
    Delete,
    ModHide,
    Edit,
    React,
    Poll,
    Presence,
    Activity,
    Pin,
    Unpin,
    Moderation,
    StaffReport,
    StaffNotice,
    StaffQueue,
    Guild,
    Voice,
    Ring,
    Other,
};

// The count must equal the number of rows: with 21 for these 20 rows the last pair would be
// zero-filled, an empty word paired with Kind::Typing, and an envelope without a type would map to
// a TypingEvent.
constexpr std::array<std::pair<std::string_view, Kind>, 20> kKinds{{
    {"typing", Kind::Typing},
    {"draft", Kind::Draft},
    {"comments", Kind::Comments},
    {"read", Kind::Read},
    {"delete", Kind::Delete},
    {"mod_hide", Kind::ModHide},
    {"edit", Kind::Edit},
    {"react", Kind::React},
    {"poll", Kind::Poll},
    {"presence", Kind::Presence},
    {"activity", Kind::Activity},
    {"pin", Kind::Pin},
    {"unpin", Kind::Unpin},
    {"moderation", Kind::Moderation},
    {"staff_report", Kind::StaffReport},
    {"staff_notice", Kind::StaffNotice},
    {"staff_queue", Kind::StaffQueue},
    {"guild", Kind::Guild},
    {"voice", Kind::Voice},
    {"ring", Kind::Ring},
}};

Kind kindOf(std::string_view type)
{
    for (const auto &[word, kind] : kKinds) {
        if (word == type)
            return kind;
    }
    return Kind::Other;
}

// The hex escape ends at T, which is not a hex digit, so the tag is 7 bytes: one 0x01 byte and six
// characters.
constexpr std::string_view kTag = "\x01TLKE1:";

bool startsWithTag(const std::string &text)
{
    // substr clamps the length, so a text shorter than the tag is compared whole, fails to match
    // and does not throw.
    return std::string_view(text).substr(0, kTag.size()) == kTag;
}

} // namespace

bool carriesEncryptedText(const wire::Envelope &e)
{
    if (e.has_message() && startsWithTag(e.message().text()))
        return true;
    return e.type() == "edit" && startsWithTag(e.edit_text());
}

std::optional<LiveEvent> liveEventFromWire(const wire::Envelope &e)
{
    const QString chatId = wireText(e.chat_id());
    switch (kindOf(e.type())) {
    case Kind::Typing:
        return TypingEvent{
            chatId, wireText(e.typing_user()), wireText(e.typing_user_id()), wireText(e.typing_action())};
    case Kind::Draft:
        return DraftEvent{chatId, wireText(e.draft())};
    case Kind::Comments:
        return CommentsEvent{chatId, wireText(e.comment_post_id()), e.comment_count()};
    case Kind::Read:
        return ReadEvent{chatId, wireText(e.read_user_id()), e.read_seq(), e.read_count()};
    case Kind::Delete:
        return DeleteEvent{chatId, wireText(e.message_id())};
    case Kind::ModHide:
        return ModHideEvent{chatId, wireText(e.message_id())};
    case Kind::Edit:
        // The opened flag stays false here; LivePipeline::openInto sets it when the edit came in
        // with the tag.
        return EditEvent{chatId, wireText(e.message_id()), wireText(e.edit_text())};
    case Kind::React: {
        std::vector<model::Reaction> reactions;
        reactions.reserve(std::size_t(e.reacts_size()));
        for (const auto &reaction : e.reacts())
            reactions.push_back(reactionFromWire(reaction));
        // For this type the typing_user field carries the roster, not a name.
        return ReactEvent{chatId, wireText(e.message_id()), std::move(reactions), wireText(e.typing_user())};
    }
    case Kind::Poll:
        // Returns instead of breaking, so a message in the same envelope is not delivered in the
        // poll's place.
        if (!e.has_poll())
            return std::nullopt;
        return PollEvent{chatId, wireText(e.message_id()), pollFromWire(e.poll())};
    case Kind::Presence:
        return PresenceEvent{wireText(e.presence_user_id()), e.presence_online()};
    case Kind::Activity:
        return ActivityEvent{wireText(e.activity_user_id()), activityFromWire(e.activity())};
    case Kind::Pin:
        return PinEvent{chatId, wireText(e.message_id())};
    case Kind::Unpin:
        return UnpinEvent{chatId};
    case Kind::Moderation:
        return ModerationEvent{chatId, wireText(e.target_user_id()), wireText(e.mod_action())};
    case Kind::StaffReport:
        return StaffReportEvent{};
    case Kind::StaffNotice:
        return StaffNoticeEvent{};
    case Kind::StaffQueue:
        // read_seq is reused here as the event's atMs time.
        return StaffQueueEvent{e.read_seq()};
    case Kind::Guild:
        return GuildEvent{wireText(e.guild_id()), wireText(e.guild_event())};
    case Kind::Voice:
        if (!e.has_voice_state())
            return std::nullopt;
        return VoiceEvent{voiceStateFromWire(e.voice_state())};
    case Kind::Ring:
        return RingEvent{chatId, wireText(e.call_kind()), wireText(e.call_mode()), wireText(e.caller_name()),
            wireText(e.caller_id())};
    case Kind::Other:
        break;
    }
    if (!e.has_message())
        return std::nullopt;
    return MessageEvent{chatId, messageFromWire(e.message())};
}

} // namespace services
