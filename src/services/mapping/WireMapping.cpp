/*
 * Converts between generated wire messages and model records, in both directions. On the way in,
 * larger records are built from smaller ones: a message from its poll, GIF and media, a guild
 * snapshot from its chats, roles and voice states. Optional parts are set only when the wire has
 * them, and short texts that repeat are shared through thread-local caches, which need no lock. On
 * the way out some members are left behind, such as a poll's votes, so a round trip does not give
 * back the whole record.
 */
#include "services/mapping/WireMapping.h"

#include "models/CustomSticker.h"
#include "models/MediaKind.h"
#include "models/MediaUrl.h"
#include "util/JsonText.h"
#include "util/ServiceHost.h"

#include <array>
#include <string>
#include <unordered_map>

namespace services {

namespace {

// The service host never changes while the process runs; it is read once.
const QString &httpBase()
{
    // The first call may come from several threads at once; C++ initialises a local static exactly
    // once.
    static const QString base = util::serverHttpBase();
    return base;
}

// Puts the service host before a relative address and leaves a remote one alone. No slash is
// inserted, so "/a/b.ogg" works while "a/b.ogg" would run into the host name.
QString absoluteUploadUrl(const QString &address)
{
    if (model::isRemoteUrl(address))
        return address;
    return httpBase() + address;
}

// Turns an empty wire text into no value, for members where the record keeps "absent" apart from a
// text.
std::optional<QString> nonEmpty(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    return wireText(text);
}

// Order, duplicates and empty items are all kept.
QStringList textList(const google::protobuf::RepeatedPtrField<std::string> &items)
{
    QStringList out;
    out.reserve(items.size());
    for (const std::string &item : items)
        out.push_back(wireText(item));
    return out;
}

model::MediaFile mediaFromWire(const wire::MediaItem &item)
{
    model::MediaFile file;
    file.name = wireText(item.name());
    file.mime = nonEmpty(item.mime());
    file.url = wireText(item.url());
    // The name, type and address must be filled in before this line, since the kind is inferred
    // from them together with the wire's own kind.
    file.kind = model::inferredAttachmentKind(wireText(item.kind()), file.mime, file.name, file.url);
    file.size = item.size();
    // Taken from the inferred kind rather than the wire's, so the two members cannot disagree.
    file.isImage = file.kind == QLatin1String("photo");
    file.w = item.w();
    file.h = item.h();
    file.poster = nonEmpty(item.poster());
    file.dur = wireText(item.dur());
    return file;
}

} // namespace

// The constant is decoded once; later calls hand out implicitly shared copies of the same string.
QString encryptedTextTag()
{
    static const QString tag = QString::fromUtf8(kEncryptedTextTag);
    return tag;
}

QString encryptedPlaceholder()
{
    static const QString placeholder = QString::fromUtf8(kEncryptedPlaceholder);
    return placeholder;
}

// Only a tag at the very start counts here, whereas sanitizePreview finds it anywhere in the text.
bool isEncryptedText(const QString &text)
{
    return text.startsWith(encryptedTextTag());
}

QString wireText(const std::string &text)
{
    return util::textFromUtf8(text); // a leading U+FEFF is part of the text
}

namespace {

// Avatar gradients and chat kinds come from small sets: each is decoded once and shared by every chat that
// names it, instead of a copy for each of the thousands of chats a poll brings. The set stops growing at a
// bound, so texts that are not from a small set cost only the look-up.
QString sharedWireText(const std::string &text)
{
    if (text.empty())
        return {};
    // Each thread has its own set, so no lock is needed. The strings handed out may still move to
    // other threads, because QString counts its sharers atomically.
    thread_local std::unordered_map<std::string, QString> seen;
    if (const auto it = seen.find(text); it != seen.end())
        return it->second;
    QString decoded = wireText(text);
    // Nothing is ever evicted: the first 256 texts stay for the life of the thread, and later ones
    // are decoded on each call.
    if (seen.size() < 256)
        seen.emplace(text, decoded);
    return decoded;
}

// A page's messages mostly share their day, and runs of them their minute and the few people talking: a text
// one of the last messages had is shared with it instead of decoded into a copy of its own. A long history then
// holds a copy of each such text per run rather than one a message.
class RepeatedText
{
public:
    // Searches the four slots and, on a miss, overwrites the one filled longest ago. With A, B, C
    // and D held, E replaces A, and a following A is decoded again and replaces B. A hit does not
    // renew its slot, so a text in steady use is also replaced in its turn.
    QString take(const std::string &wire)
    {
        // Unused slots hold empty bytes, so an empty text would match one of them and get its null
        // string instead of the decoded one.
        if (wire.empty())
            return wireText(wire);
        for (Seen &seen : m_seen)
            if (seen.bytes == wire)
                return seen.text;
        // The reference is taken before m_next moves on; the writes below must go through it to
        // reach the right slot.
        Seen &oldest = m_seen[m_next];
        m_next = (m_next + 1) % m_seen.size();
        oldest.bytes = wire;
        oldest.text = wireText(wire);
        return oldest.text;
    }

private:
    struct Seen
    {
        // Keeping the wire form lets a hit be found by comparing bytes, before anything is
        // decoded.
        std::string bytes;
        QString text;
    };
    std::array<Seen, 4> m_seen;
    // The slot to fill next; it wraps from 3 back to 0.
    size_t m_next = 0;
};

// Each field has a cache of its own, so times that change often do not push out the few senders.
struct MessageRepeats
{
    RepeatedText time, date, sender, senderId;
};

MessageRepeats &messageRepeats()
{
    // The caches outlive a page, so the next page converted on the same thread can still share
    // their texts.
    thread_local MessageRepeats repeats;
    return repeats;
}

} // namespace

// toStdString() encodes as UTF-8, which makes this the counterpart of wireText.
std::string toWireText(const QString &text)
{
    return text.toStdString();
}

// Keeps what stands before the first tag and replaces everything from the tag on: "Ann: " followed
// by the tag and its data becomes "Ann: " and the placeholder. A text without the tag comes back
// unchanged.
QString sanitizePreview(const QString &text)
{
    const qsizetype at = text.indexOf(encryptedTextTag());
    if (at < 0)
        return text;
    return text.left(at) + encryptedPlaceholder();
}

model::Chat chatFromWire(const wire::Chat &c)
{
    model::Chat chat;
    chat.id = wireText(c.id());
    chat.name = wireText(c.name());
    // This text and kind go through the shared set. Ids, names and previews differ from chat to
    // chat and would only use up its 256 places.
    chat.av = sharedWireText(c.av());
    chat.txt = wireText(c.txt());
    chat.avatarUrl = wireText(c.avatar_url());
    chat.online = c.online();
    // Only the cleaned preview is kept; the encrypted text cannot be recovered from the record.
    chat.prev = sanitizePreview(wireText(c.prev()));
    chat.time = wireText(c.time());
    chat.timeUnix = c.time_unix();
    chat.linkedChatId = wireText(c.linked_chat_id());
    chat.signMessages = c.sign_messages();
    chat.callsDisabled = c.calls_disabled();
    chat.unread = c.unread();
    chat.pin = c.pin();
    chat.mute = c.mute();
    chat.archived = c.archived();
    chat.peerId = wireText(c.peer_id());
    chat.pinnedMessageId = wireText(c.pinned_message_id());
    // Without a quote on the wire chat.pinned stays unset, even when pinnedMessageId names a
    // message.
    if (c.has_pinned()) {
        // The chat's own pinnedMessageId names the message; the quote carries no id of its own.
        model::ReplyQuote quote;
        quote.name = wireText(c.pinned().name());
        quote.text = sanitizePreview(wireText(c.pinned().text()));
        chat.pinned = std::move(quote);
    }
    chat.status = wireText(c.status());
    chat.group = c.group();
    // Not read from the wire, and neither is saved below. Code that needs another value has to set
    // it after the mapping.
    chat.bot = false;
    chat.kind = sharedWireText(c.kind());
    chat.ownerId = wireText(c.owner_id());
    chat.description = wireText(c.description());
    chat.username = wireText(c.username());
    chat.saved = false;
    chat.peerReadSeq = c.peer_read_seq();
    chat.guildId = wireText(c.guild_id());
    chat.parentId = wireText(c.parent_id());
    chat.position = c.position();
    chat.myPerms = c.my_perms();
    chat.mentionCount = c.mention_count();
    chat.draft = wireText(c.draft());
    chat.memberCount = c.member_count();
    chat.onlineCount = c.online_count();
    chat.verified = c.verified();
    chat.emojiStatus = wireText(c.emoji_status());
    return chat;
}

model::Reaction reactionFromWire(const wire::Reaction &r)
{
    model::Reaction reaction;
    reaction.e = wireText(r.e());
    reaction.n = r.n();
    reaction.me = r.me();
    return reaction;
}

// Builds one message, with each optional part guarded by its has_ test so that an absent part
// stays unset. Encrypted text is kept as received: unlike in chatFromWire, no placeholder replaces
// it, so a later step still has the full text to work on.
model::Message messageFromWire(const wire::Message &m)
{
    model::Message msg;
    msg.out = m.out();
    // An empty id is stored as no value, so the record never holds an id that is set but empty.
    msg.id = nonEmpty(m.id());
    if (m.has_text())
        msg.text = wireText(m.text());
    // This refers to the current thread's caches and must not be handed to another thread.
    MessageRepeats &repeats = messageRepeats();
    msg.time = repeats.time.take(m.time());
    msg.timeUnix = m.time_unix();
    msg.setCommentCount(m.comment_count());
    msg.setThreadRootId(wireText(m.thread_root_id()));
    msg.setPostChatId(wireText(m.post_chat_id()));
    msg.setPostId(wireText(m.post_id()));
    msg.setAuthorSignature(wireText(m.author_signature()));
    msg.date = repeats.date.take(m.date());
    msg.seq = m.seq();
    msg.edited = m.edited();
    if (m.has_sender())
        msg.sender = repeats.sender.take(m.sender());
    if (m.has_sender_id())
        msg.senderId = repeats.senderId.take(m.sender_id());
    if (m.has_reply()) {
        model::ReplyQuote reply;
        reply.name = wireText(m.reply().name());
        // The quote is kept as it came, while the pinned quote of a chat is run through
        // sanitizePreview.
        reply.text = wireText(m.reply().text());
        reply.msgId = wireText(m.reply().msg_id());
        msg.reply = std::move(reply);
    }
    msg.photo = m.photo();
    if (m.has_sticker()) {
        msg.sticker = wireText(m.sticker());
        // Another user's sticker text is read only within the cap of its largest inline form (8 MiB of raster
        // in base64 and the record around it); the renderer checks its content again before drawing.
        constexpr qsizetype kStickerWireMaxChars = 8 * 1024 * 1024 / 3 * 4 + 64 * 1024;
        // The division comes first: 8388608 / 3 gives 2796202, times 4 is 11184808, and 65536 more
        // make 11250344 characters. A longer text stays in msg.sticker but is not parsed into
        // customSticker.
        if (msg.sticker->size() <= kStickerWireMaxChars)
            msg.customSticker = model::CustomSticker::fromWire(msg.sticker);
    }
    if (m.has_gif())
        msg.gif = gifFromWire(m.gif());
    if (m.has_attach()) {
        const wire::AttachData &a = m.attach();
        // Five texts matched by position, so they must follow the member order of the record. The
        // system event further down is filled the same way.
        msg.attach = model::AttachData{
            wireText(a.kind()), wireText(a.icon()), wireText(a.title()), wireText(a.sub()), wireText(a.tint())};
    }
    if (m.has_voice()) {
        const wire::VoiceData &v = m.voice();
        model::VoiceData voice;
        voice.dur = wireText(v.dur());
        // url keeps the address as sent, path the absolute form of it. Without an address both
        // stay unset, rather than path becoming the bare host.
        if (!v.url().empty()) {
            voice.url = wireText(v.url());
            voice.path = absoluteUploadUrl(*voice.url);
        }
        // A repeated wire field cannot tell an empty list from a missing one, so both leave the
        // wave unset.
        if (v.wave_size() > 0)
            voice.wave = QList<double>(v.wave().begin(), v.wave().end());
        msg.voice = std::move(voice);
    }
    if (m.has_circle()) {
        const wire::CircleData &c = m.circle();
        model::CircleVideo circle;
        circle.dur = wireText(c.dur());
        if (!c.url().empty()) {
            circle.url = wireText(c.url());
            circle.path = absoluteUploadUrl(*circle.url);
        }
        // An empty shape is read as "circle", so readers never meet an empty one; the call mode
        // below falls back to "audio" in the same way.
        circle.shape = c.shape().empty() ? QStringLiteral("circle") : wireText(c.shape());
        msg.circle = std::move(circle);
    }
    if (m.has_forwarded()) {
        model::ForwardInfo forwarded;
        forwarded.fromName = wireText(m.forwarded().from_name());
        // Only the id can be absent; an empty name stays an empty text.
        forwarded.fromId = nonEmpty(m.forwarded().from_id());
        msg.forwarded = std::move(forwarded);
    }
    if (m.has_poll())
        msg.poll = pollFromWire(m.poll());
    if (m.has_call()) {
        const wire::CallData &c = m.call();
        model::CallLog call;
        call.result = wireText(c.result());
        call.mode = c.mode().empty() ? QStringLiteral("audio") : wireText(c.mode());
        call.dur = c.dur();
        call.callerId = wireText(c.caller_id());
        msg.call = std::move(call);
    }
    if (m.has_system())
        msg.system = model::SystemEvent{
            wireText(m.system().kind()), wireText(m.system().actor()), wireText(m.system().detail())};
    msg.reacts.reserve(m.reacts_size());
    for (const wire::Reaction &r : m.reacts())
        msg.reacts.push_back(reactionFromWire(r));
    msg.media.reserve(m.media_size());
    // Media keep the order of the wire, as reactions do.
    for (const wire::MediaItem &item : m.media())
        msg.media.push_back(mediaFromWire(item));
    // Mention lists are not kept by the record: the view finds mentions in the text itself.
    return msg;
}

// Carries both the poll's settings and its current state, such as votes, voters and the user's own
// choice. pollToWire sends only a part of this back.
model::PollData pollFromWire(const wire::PollData &p)
{
    model::PollData poll;
    poll.question = wireText(p.question());
    poll.options.reserve(p.options_size());
    for (const wire::PollOption &o : p.options()) {
        model::PollOption option;
        option.id = wireText(o.id());
        option.text = wireText(o.text());
        option.votes = o.votes();
        option.me = o.me();
        option.voterNames = textList(o.voter_names());
        poll.options.push_back(std::move(option));
    }
    poll.showWhoVoted = p.show_who_voted();
    poll.multiple = p.multiple();
    poll.allowAdd = p.allow_add_options();
    poll.allowRevote = p.allow_revote();
    poll.quiz = p.quiz();
    // Refers to an option by its id and not by its place in the list, so the ids above must be
    // copied unchanged.
    poll.correctId = wireText(p.correct_option_id());
    poll.shuffle = p.shuffle();
    poll.closed = p.closed();
    poll.closesAt = p.closes_at();
    poll.totalVoters = p.total_voters();
    poll.iVoted = p.i_voted();
    return poll;
}

// Addresses are taken as they come, without the host prefix that voice and circle addresses get.
model::GifData gifFromWire(const wire::GifData &g)
{
    model::GifData gif;
    gif.id = wireText(g.id());
    gif.url = wireText(g.url());
    gif.previewUrl = wireText(g.preview_url());
    gif.width = g.width();
    gif.height = g.height();
    gif.title = wireText(g.title());
    gif.e = wireText(g.e());
    gif.label = wireText(g.label());
    gif.bg = wireText(g.bg());
    return gif;
}

// Does not judge whether the link still works: expiry, usage limit, uses and revocation are copied
// side by side, and the reader has to weigh them together.
model::InviteLink inviteFromWire(const wire::InviteLinkPb &i)
{
    model::InviteLink link;
    link.token = wireText(i.token());
    link.expiresAt = i.expires_at();
    link.usageLimit = i.usage_limit();
    link.uses = i.uses();
    link.revoked = i.revoked();
    return link;
}

// A state with present set to false still gives a complete record; acting on it is left to the
// receiver.
model::VoiceState voiceStateFromWire(const wire::VoiceState &s)
{
    model::VoiceState state;
    state.channelId = wireText(s.channel_id());
    state.userId = wireText(s.user_id());
    state.present = s.present();
    state.muted = s.muted();
    state.streaming = s.streaming();
    state.name = wireText(s.name());
    state.avatarUrl = wireText(s.avatar_url());
    return state;
}

// Times are copied as received, with no correction against the local clock.
model::Activity activityFromWire(const wire::Activity &a)
{
    model::Activity activity;
    activity.kind = wireText(a.kind());
    activity.app = wireText(a.app());
    activity.title = wireText(a.title());
    activity.artist = wireText(a.artist());
    activity.details = wireText(a.details());
    activity.art = wireText(a.art());
    activity.startedAt = a.started_at();
    activity.endsAt = a.ends_at();
    activity.actionUri = wireText(a.action_uri());
    return activity;
}

// Covers the guild's own fields only; snapshotFromWire adds the categories, channels, roles and
// voice states.
model::Guild guildFromWire(const wire::Guild &g)
{
    model::Guild guild;
    guild.id = wireText(g.id());
    guild.name = wireText(g.name());
    guild.iconUrl = wireText(g.icon_url());
    guild.bannerUrl = wireText(g.banner_url());
    guild.description = wireText(g.description());
    guild.username = wireText(g.username());
    guild.systemChannelId = wireText(g.system_channel_id());
    guild.accent = wireText(g.accent());
    guild.memberCount = g.member_count();
    guild.iAmOwner = g.i_am_owner();
    return guild;
}

model::GuildRole roleFromWire(const wire::Role &r)
{
    model::GuildRole role;
    role.id = wireText(r.id());
    role.guildId = wireText(r.guild_id());
    role.name = wireText(r.name());
    role.color = wireText(r.color());
    role.hoist = r.hoist();
    role.mentionable = r.mentionable();
    role.perms = r.perms();
    // The position is only copied. Neither roles nor categories are sorted by it here, so a reader
    // that needs the order must sort.
    role.position = r.position();
    return role;
}

model::GuildCategory categoryFromWire(const wire::GuildCategory &c)
{
    model::GuildCategory category;
    category.id = wireText(c.id());
    category.name = wireText(c.name());
    category.position = c.position();
    return category;
}

model::GuildMemberInfo guildMemberFromWire(const wire::GuildMember &m)
{
    model::GuildMemberInfo member;
    member.userId = wireText(m.user_id());
    member.name = wireText(m.name());
    member.avatar = wireText(m.avatar());
    member.avatarUrl = wireText(m.avatar_url());
    member.initials = wireText(m.initials());
    member.nick = wireText(m.nick());
    // Only ids are kept; names, colours and permissions have to be looked up among the roles
    // mapped by roleFromWire.
    member.roleIds = textList(m.role_ids());
    member.timeoutUntil = m.timeout_until();
    member.owner = m.owner();
    return member;
}

// Gathers a guild and its parts from one response. Each list keeps the wire's order and may be
// empty. Guild members are not included; guildMemberFromWire maps those separately.
model::GuildSnapshot snapshotFromWire(const wire::GuildResponse &r)
{
    model::GuildSnapshot snapshot;
    // An absent guild part reads as protobuf's default instance, so the result is an empty guild
    // and not an error.
    snapshot.guild = guildFromWire(r.guild());
    snapshot.categories.reserve(r.categories_size());
    for (const wire::GuildCategory &c : r.categories())
        snapshot.categories.push_back(categoryFromWire(c));
    snapshot.channels.reserve(r.channels_size());
    // Guild channels arrive as chats, so they get the same preview cleaning and shared texts as
    // chats in the main list.
    for (const wire::Chat &c : r.channels())
        snapshot.channels.push_back(chatFromWire(c));
    snapshot.roles.reserve(r.roles_size());
    for (const wire::Role &role : r.roles())
        snapshot.roles.push_back(roleFromWire(role));
    snapshot.voiceStates.reserve(r.voice_states_size());
    for (const wire::VoiceState &v : r.voice_states())
        snapshot.voiceStates.push_back(voiceStateFromWire(v));
    return snapshot;
}

// Writes the question, the options and the settings. Votes, voter names, totals, the closed flag
// and the user's own vote are left out, so these wire fields keep their protobuf defaults.
wire::PollData pollToWire(const model::PollData &poll)
{
    wire::PollData p;
    p.set_question(toWireText(poll.question));
    for (const model::PollOption &option : poll.options) {
        // The poll owns the new element; it is filled in place and must not be deleted.
        wire::PollOption *o = p.add_options();
        o->set_id(toWireText(option.id));
        o->set_text(toWireText(option.text));
    }
    p.set_show_who_voted(poll.showWhoVoted);
    p.set_multiple(poll.multiple);
    p.set_allow_add_options(poll.allowAdd);
    p.set_allow_revote(poll.allowRevote);
    p.set_quiz(poll.quiz);
    p.set_correct_option_id(toWireText(poll.correctId));
    p.set_shuffle(poll.shuffle);
    p.set_closes_at(poll.closesAt);
    return p;
}

// Writes the same members that activityFromWire reads, so a new one has to be added to both.
wire::Activity activityToWire(const model::Activity &activity)
{
    wire::Activity a;
    a.set_kind(toWireText(activity.kind));
    a.set_app(toWireText(activity.app));
    a.set_title(toWireText(activity.title));
    a.set_artist(toWireText(activity.artist));
    a.set_details(toWireText(activity.details));
    a.set_art(toWireText(activity.art));
    a.set_started_at(activity.startedAt);
    a.set_ends_at(activity.endsAt);
    a.set_action_uri(toWireText(activity.actionUri));
    return a;
}

// The text is sent as given, without sanitizePreview, so the caller decides what a quote of an
// encrypted message reveals.
wire::ReplyQuote replyToWire(const model::ReplyQuote &reply)
{
    wire::ReplyQuote r;
    r.set_text(toWireText(reply.text));
    r.set_name(toWireText(reply.name));
    r.set_msg_id(toWireText(reply.msgId));
    return r;
}

wire::GifData gifToWire(const model::GifData &gif)
{
    wire::GifData g;
    g.set_id(toWireText(gif.id));
    g.set_url(toWireText(gif.url));
    g.set_preview_url(toWireText(gif.previewUrl));
    // int() cuts instead of rounding: a width of 199.9 would go out as 199. mediaToWire converts
    // its sizes the same way.
    g.set_width(int(gif.width));
    g.set_height(int(gif.height));
    g.set_title(toWireText(gif.title));
    g.set_e(toWireText(gif.e));
    g.set_label(toWireText(gif.label));
    g.set_bg(toWireText(gif.bg));
    return g;
}

// Mirrors the attachment part of messageFromWire; the two have to change together.
wire::AttachData attachToWire(const model::AttachData &attach)
{
    wire::AttachData a;
    a.set_kind(toWireText(attach.kind));
    a.set_icon(toWireText(attach.icon));
    a.set_title(toWireText(attach.title));
    a.set_sub(toWireText(attach.sub));
    a.set_tint(toWireText(attach.tint));
    return a;
}

wire::VoiceData voiceToWire(const model::VoiceData &voice)
{
    wire::VoiceData v;
    v.set_dur(toWireText(voice.dur));
    // A missing address goes out as an empty text, which messageFromWire reads back as unset. The
    // path is not sent, since the receiver builds its own from the address.
    v.set_url(toWireText(voice.url.value_or(QString())));
    // No wave and an empty wave look the same to the receiver.
    if (voice.wave)
        v.mutable_wave()->Add(voice.wave->cbegin(), voice.wave->cend());
    return v;
}

// As with voice, only the address is sent and not the path. An empty shape is sent as it is and
// becomes "circle" when read back.
wire::CircleData circleToWire(const model::CircleVideo &circle)
{
    wire::CircleData c;
    c.set_dur(toWireText(circle.dur));
    c.set_url(toWireText(circle.url.value_or(QString())));
    c.set_shape(toWireText(circle.shape));
    return c;
}

// isImage is not sent, because mediaFromWire derives it again from the kind.
wire::MediaItem mediaToWire(const model::MediaFile &file)
{
    wire::MediaItem m;
    // A missing address, type or poster is sent as an empty text. On the way back the type and
    // poster become unset again, while the address is read as an empty text.
    m.set_url(toWireText(file.url.value_or(QString())));
    m.set_name(toWireText(file.name));
    m.set_size(file.size);
    m.set_mime(toWireText(file.mime.value_or(QString())));
    m.set_w(int(file.w));
    m.set_h(int(file.h));
    m.set_kind(toWireText(file.kind));
    m.set_poster(toWireText(file.poster.value_or(QString())));
    m.set_dur(toWireText(file.dur));
    return m;
}

// Appends to out, so items already in the field stay in front. out must not be null.
void addTexts(google::protobuf::RepeatedPtrField<std::string> *out, const QStringList &texts)
{
    // Reserve() takes the total capacity, not the number to add; a field that already has items
    // may still grow in the loop.
    out->Reserve(int(texts.size()));
    for (const QString &text : texts)
        out->Add(toWireText(text));
}

} // namespace services
