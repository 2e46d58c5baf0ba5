/*
 * Converts a message to JSON and back, and manages its two boxed groups, the post fields and the
 * upload state. toJson writes the post fields beside the message's own, and fromJson puts them
 * back through the setters. Each setter goes through setField, which keeps the rule that a box
 * exists only while its group differs from the defaults. The upload group and the other view-only
 * state never reach the JSON, so a message read back starts with their defaults.
 */
#include "models/Message.h"

#include "models/JsonReader.h"
#include "models/LocalTime.h"

namespace model {

namespace {

template <typename T> void putList(Json &json, const char *key, const QList<T> &records)
{
    // An empty list gets no key at all, rather than an empty array.
    if (records.isEmpty())
        return;
    Json list = Json::array();
    for (const T &record : records)
        list.push_back(record.toJson());
    json[key] = std::move(list);
}

template <typename T> void putObject(Json &json, const char *key, const Boxed<T> &record)
{
    if (record)
        json[key] = record->toJson();
}

void putText(Json &json, const char *key, const std::optional<QString> &text)
{
    // Tests presence, not content: an empty text is still written, which keeps it apart from an
    // absent one.
    if (text)
        json[key] = jsonText(*text);
}

// Makes the box only for a value other than the default, and drops it once the whole group is back to defaults.
template <typename Group, typename Value> void setField(Boxed<Group> &box, Value Group::*field, Value value)
{
    // One shared default per group type, used both to skip needless boxes and to recognise a group
    // that has returned to its defaults.
    static const Group defaults;
    if (!box) {
        if (value == defaults.*field)
            return;
        // The new box starts with the group's defaults, so the fields not being set read the same
        // as before it existed.
        box.emplace();
    }
    (*box).*field = std::move(value);
    // Equality of messages relies on this: without it, a comment count set to 3 and back to 0
    // would leave a box that an untouched message lacks. The whole group is compared, so setting
    // the upload status back to "done" keeps the box while progress is still 1. The getters that
    // return references point into the box, so such a reference must not be held across a setter.
    if (*box == defaults)
        box.reset();
}

} // namespace

Json Message::toJson() const
{
    Json json = Json::object();
    putText(json, "id", id);
    // Numbers and texts at their defaults are left out from here on, while the flags out, edited
    // and photo are written even when false.
    if (seq != 0)
        json["seq"] = seq;
    json["out"] = out;
    putText(json, "text", text);
    json["time"] = jsonText(time);
    // Only a known time is written; the server's time and date texts are stored separately, as
    // timeLabel and localDate fall back to them.
    if (timeUnix > 0)
        json["timeUnix"] = timeUnix;
    if (!date.isEmpty())
        json["date"] = jsonText(date);
    json["edited"] = edited;
    putText(json, "sender", sender);
    putText(json, "sender_id", senderId);
    putObject(json, "reply", reply);
    putObject(json, "forwarded", forwarded);
    json["photo"] = photo;
    // The sticker is a Boxed text, not a std::optional, so this call depends on the conversion
    // between the two.
    putText(json, "sticker", sticker);
    putObject(json, "gif", gif);
    putObject(json, "attach", attach);
    putObject(json, "voice", voice);
    putList(json, "reacts", reacts);
    putList(json, "media", media);
    putObject(json, "customSticker", customSticker);
    putObject(json, "circle", circle);
    putObject(json, "poll", poll);
    putObject(json, "call", call);
    putObject(json, "system", system);
    // Read through the getter, which yields the default 0 when there is no box. A negative count
    // is not written.
    if (commentCount() > 0)
        json["commentCount"] = commentCount();
    if (!threadRootId().isEmpty())
        json["threadRootId"] = jsonText(threadRootId());
    if (!postChatId().isEmpty())
        json["postChatId"] = jsonText(postChatId());
    if (!postId().isEmpty())
        json["postId"] = jsonText(postId());
    if (!authorSignature().isEmpty())
        json["authorSignature"] = jsonText(authorSignature());
    return json;
}

std::optional<Message> Message::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "Message");
    Message message;
    message.id = in.optionalText("id");
    message.seq = in.number("seq");
    message.out = in.flag("out");
    message.text = in.optionalText("text");
    message.time = in.text("time");
    message.timeUnix = in.number("timeUnix");
    message.date = in.text("date");
    message.edited = in.flag("edited");
    message.sender = in.optionalText("sender");
    // This key is in snake case, unlike its neighbours, and must match the one in toJson.
    message.senderId = in.optionalText("sender_id");
    message.reply = in.optionalObject<ReplyQuote>("reply");
    message.forwarded = in.optionalObject<ForwardInfo>("forwarded");
    message.photo = in.flag("photo");
    message.sticker = in.optionalText("sticker");
    message.gif = in.optionalObject<GifData>("gif");
    message.attach = in.optionalObject<AttachData>("attach");
    message.voice = in.optionalObject<VoiceData>("voice");
    message.reacts = in.objectList<Reaction>("reacts");
    message.media = in.objectList<MediaFile>("media");
    message.customSticker = in.optionalObject<CustomSticker>("customSticker");
    message.circle = in.optionalObject<CircleVideo>("circle");
    message.poll = in.optionalObject<PollData>("poll");
    message.call = in.optionalObject<CallLog>("call");
    message.system = in.optionalObject<SystemEvent>("system");
    // These five go through the setters because the box is private to the message and may not
    // exist yet. A value equal to its default creates none, so an ordinary message stays without
    // one.
    message.setCommentCount(in.number("commentCount"));
    message.setThreadRootId(in.text("threadRootId"));
    message.setPostChatId(in.text("postChatId"));
    message.setPostId(in.text("postId"));
    message.setAuthorSignature(in.text("authorSignature"));
    // Asked once after all the reads; on failure the caller gets no message rather than a partly
    // filled one.
    if (!in.finish(error))
        return std::nullopt;
    return message;
}

void Message::setCommentCount(qint64 count)
{
    setField(m_post, &PostInfo::commentCount, count);
}

void Message::setThreadRootId(QString id)
{
    setField(m_post, &PostInfo::threadRootId, std::move(id));
}

void Message::setPostChatId(QString id)
{
    setField(m_post, &PostInfo::postChatId, std::move(id));
}

void Message::setPostId(QString id)
{
    setField(m_post, &PostInfo::postId, std::move(id));
}

void Message::setAuthorSignature(QString signature)
{
    setField(m_post, &PostInfo::authorSignature, std::move(signature));
}

void Message::setUploadStatus(QString status)
{
    setField(m_upload, &UploadInfo::status, std::move(status));
}

void Message::setUploadProgress(double progress)
{
    // A progress of 0 on a message without an upload box creates none, since 0 is the default.
    setField(m_upload, &UploadInfo::progress, progress);
}

void Message::setUploadFileProgress(QList<double> progress)
{
    setField(m_upload, &UploadInfo::fileProgress, std::move(progress));
}

void Message::setUploadError(QString error)
{
    setField(m_upload, &UploadInfo::error, std::move(error));
}

QString Message::timeLabel() const
{
    // Worked out anew at each call from timeUnix, so no formatted label is stored that could go
    // stale.
    return LocalTime::hourMinute(timeUnix, time);
}

QString Message::localDate() const
{
    return LocalTime::date(timeUnix, date);
}

} // namespace model
