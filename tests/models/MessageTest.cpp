/*
 * Checks the message record: its JSON form, its behaviour as a value, its refusal of malformed
 * input and its local time labels. A fully filled message serves the round-trip, key-order and
 * copy tests. State that only matters on screen, such as translations and upload progress, must
 * not reach the JSON, so the tests fill it after taking the expected copy. Optional parts and the
 * fields set through methods must copy deeply and compare by value. The label tests pin the time
 * zone through a guard object that has to outlive the calls it affects.
 */
#include "LocalTz.h"

#include "models/LocalTime.h"
#include "models/Message.h"

#include <gtest/gtest.h>

#include <functional>

using model::Json;
using model::LocalTime;
using model::Message;

namespace {

// Keeps the order in which the object yields its keys, because the test below compares order as
// well as presence.
std::vector<std::string> keysOf(const Json &json)
{
    std::vector<std::string> keys;
    for (const auto &item : json.items())
        keys.push_back(item.key());
    return keys;
}

// Fills each stored field and part. What is not stored stays at its default, so this message
// should equal itself after a trip through JSON. A new stored field has to be added here and to
// the key list, or nothing would notice its loss.
Message fullMessage()
{
    Message m;
    m.id = QStringLiteral("m1");
    m.seq = 42;
    m.out = true;
    m.text = QStringLiteral("**привет** 👍");
    m.time = QStringLiteral("10:00");
    m.timeUnix = 1700000000;
    m.date = QStringLiteral("14 ноября");
    m.edited = true;
    m.sender = QStringLiteral("Анна");
    m.senderId = QStringLiteral("u1");
    m.reply = model::ReplyQuote{QStringLiteral("Б"), QStringLiteral("q"), {}};
    m.forwarded = model::ForwardInfo{QStringLiteral("В"), QStringLiteral("u3")};
    m.photo = true;
    m.sticker = QStringLiteral("tlk:tlk_joy");
    m.gif = model::GifData{QStringLiteral("g"), QStringLiteral("https://x/a.webp"), {}, 200, 100, {}, {}, {}, {}};
    m.attach = model::AttachData{
        QStringLiteral("file"), QStringLiteral("M0"), QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("#fff")};
    m.voice
        = model::VoiceData{QStringLiteral("0:07"), std::nullopt, QStringLiteral("/media/v.ogg"), QList<double>{0.5, 1}};
    // The last member, the list of people, stays empty because it is not written; filling it here
    // would break the round trip.
    m.reacts = {model::Reaction{QStringLiteral("👍"), 2, true, {}}};
    model::MediaFile photo;
    photo.name = QStringLiteral("a.jpg");
    photo.size = 2048;
    photo.isImage = true;
    photo.kind = QStringLiteral("photo");
    photo.w = 640;
    photo.h = 480;
    // The bytes of the photo are left unset for the same reason: they exist in memory only.
    m.media = {photo};
    m.customSticker
        = model::CustomSticker{QStringLiteral("s1"), QStringLiteral("svg"), QStringLiteral("<svg/>"), {}, {}};
    // A circle with nothing but defaults is still present, and must come back as a present part
    // and not as a missing one.
    m.circle = model::CircleVideo{};
    model::PollData poll;
    poll.question = QStringLiteral("?");
    poll.options = {model::PollOption{QStringLiteral("1"), QStringLiteral("да"), 1, true, {QStringLiteral("Анна")}}};
    m.poll = poll;
    m.call = model::CallLog{QStringLiteral("missed"), QStringLiteral("video"), 0, QStringLiteral("u1")};
    m.system = model::SystemEvent{QStringLiteral("join"), QStringLiteral("Анна"), {}};
    // These five go through setters instead of plain members, and they make up the last five keys
    // of the JSON.
    m.setCommentCount(3);
    m.setThreadRootId(QStringLiteral("r"));
    m.setPostChatId(QStringLiteral("c"));
    m.setPostId(QStringLiteral("p"));
    m.setAuthorSignature(QStringLiteral("sig"));
    return m;
}

} // namespace

TEST(Message, RoundTripResetsOnlyTheViewOnlyState)
{
    Message message = fullMessage();
    // Copied before any view state is added, so it is what reading back should give.
    const Message stored = message;
    message.transcript = QStringLiteral("t");
    message.transcriptState = model::TranscriptState::Done;
    message.transcriptShown = true;
    message.translation = QStringLiteral("hi");
    message.translationLang = QStringLiteral("ru");
    message.translationShown = message.translating = message.translationFailed = true;
    message.setUploadStatus(QStringLiteral("failed"));
    message.setUploadProgress(0.5);
    message.setUploadFileProgress({0.5});
    // Parts inside the lists carry unstored state too: the raw bytes of a file and the names
    // behind a reaction.
    message.media[0].bytes = QByteArray("raw");
    message.reacts[0].who = {QStringLiteral("Анна")};

    // Passing through real text also exercises the escaping of the emoji, markup and Cyrillic in
    // the message.
    const std::optional<Message> back = Message::fromJson(Json::parse(message.toJson().dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, stored);
    // The default upload status is the word done, not an empty text, so a message read from
    // storage never looks as if it were still uploading.
    EXPECT_EQ(back->uploadStatus(), QStringLiteral("done"));
    EXPECT_EQ(transcriptStateName(back->transcriptState), QStringLiteral("TranscriptState.idle"));
}

TEST(Message, KeyOrderAndOmittedKeys)
{
    EXPECT_EQ(keysOf(fullMessage().toJson()),
        (std::vector<std::string>{"id", "seq", "out", "text", "time", "timeUnix", "date", "edited", "sender",
            "sender_id", "reply", "forwarded", "photo", "sticker", "gif", "attach", "voice", "reacts", "media",
            "customSticker", "circle", "poll", "call", "system", "commentCount", "threadRootId", "postChatId", "postId",
            "authorSignature"}));
    Message bare;
    bare.out = true;
    // These four keys are written even at their defaults. A missing id, seq or text leaves no key
    // at all.
    EXPECT_EQ(bare.toJson().dump(), R"({"out":true,"time":"","edited":false,"photo":false})");

    bare.text = QString(""); // present but empty is still written
    bare.seq = -1; // only 0 is left out
    bare.setCommentCount(-1); // written only above 0
    EXPECT_EQ(bare.toJson().dump(), R"({"seq":-1,"out":true,"text":"","time":"","edited":false,"photo":false})");
    // The text is present but has no characters, so being written to JSON and having text are
    // separate questions.
    EXPECT_FALSE(bare.hasText());
}

TEST(Message, ReadsDefaultsAndOwnsItsLists)
{
    std::optional<Message> a = Message::fromJson(Json::parse(R"({"reacts":[],"media":[{"name":"f.bin"}]})"));
    std::optional<Message> b = Message::fromJson(Json::object());
    // Both results are dereferenced below, so the test has to stop here if either was refused.
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(b->out);
    // An id that was not sent stays absent instead of turning into an empty text.
    EXPECT_FALSE(b->id);
    ASSERT_EQ(a->media.size(), 1);
    // A media item gets its own defaults even when its object names only one key.
    EXPECT_EQ(a->media[0].kind, QStringLiteral("file"));
    EXPECT_EQ(a->media[0].size, 0);
    a->reacts.append(model::Reaction{QStringLiteral("👍"), 1, false, {}});
    b->reacts.append(model::Reaction{QStringLiteral("❤"), 1, false, {}});
    // The copy is taken before the change below, so it must keep the count of 1 when b's reaction
    // goes to 5.
    const Message c = *b;
    b->reacts[0].n = 5; // copies never share a list
    EXPECT_EQ(c.reacts[0].n, 1);
    EXPECT_EQ(a->reacts.size(), 1);
    // With neither a timestamp nor a stored date there is nothing to show, and the label is empty.
    EXPECT_EQ(b->localDate(), QString());
}

TEST(Message, CopiesOwnTheirPartsAndCompareByValue)
{
    const Message original = fullMessage();
    Message copy = original;
    EXPECT_EQ(copy, original);
    // Changes a value two levels down, inside a list inside an optional part. A copy sharing the
    // poll would change the original's vote count of 1 as well.
    copy.poll->options[0].votes = 9; // a copy never shares a part
    copy.reply->name = QStringLiteral("Г");
    EXPECT_EQ(original.poll->options[0].votes, 1);
    EXPECT_EQ(original.reply->name, QStringLiteral("Б"));
    EXPECT_NE(copy, original);

    Message plain;
    EXPECT_NE(plain, original) << "an absent part differs from a present one";
    // A part that was set and then removed must leave no trace: the message has to equal one that
    // never had it. Both ways of clearing are covered, nullopt and an empty optional.
    plain.call = original.call;
    plain.call = std::nullopt;
    plain.gif = std::optional<model::GifData>{};
    EXPECT_EQ(plain, Message{});
    // The move has to carry the changed values along. The moved-from copy is not used again.
    Message moved = std::move(copy);
    EXPECT_EQ(moved.poll->options[0].votes, 9);
    EXPECT_EQ(moved.reply.value_or(model::ReplyQuote{}).name, QStringLiteral("Г"));
    // The fallback is returned only when the part is absent; the line before shows a present part
    // taking precedence over it.
    EXPECT_EQ(plain.reply.value_or(model::ReplyQuote{QStringLiteral("-"), {}, {}}).name, QStringLiteral("-"));
}

// The post and upload fields live out of line: a message must compare by their values alone, whether or not
// it ever held them, or a merged page would count every plain message as changed.
TEST(Message, OutOfLineFieldsCompareByValue)
{
    struct Case
    {
        const char *name;
        // Each pair writes one field to a value that is not its default and then back to the
        // default.
        std::function<void(Message &)> set;
        std::function<void(Message &)> unset;
    };
    // The default differs by field: upload status goes back to done, progress and comment count to
    // 0, texts and lists to empty. Clearing the status to an empty text would not be a reset.
    const Case cases[] = {
        {"comment count", [](Message &m) { m.setCommentCount(2); }, [](Message &m) { m.setCommentCount(0); }},
        {"thread root", [](Message &m) { m.setThreadRootId(QStringLiteral("r")); },
            [](Message &m) { m.setThreadRootId({}); }},
        {"post chat", [](Message &m) { m.setPostChatId(QStringLiteral("c")); },
            [](Message &m) { m.setPostChatId({}); }},
        {"post", [](Message &m) { m.setPostId(QStringLiteral("p")); }, [](Message &m) { m.setPostId({}); }},
        {"signature", [](Message &m) { m.setAuthorSignature(QStringLiteral("s")); },
            [](Message &m) { m.setAuthorSignature({}); }},
        {"upload status", [](Message &m) { m.setUploadStatus(QStringLiteral("failed")); },
            [](Message &m) { m.setUploadStatus(QStringLiteral("done")); }},
        {"upload progress", [](Message &m) { m.setUploadProgress(0.5); }, [](Message &m) { m.setUploadProgress(0); }},
        {"file progress",
            [](Message &m) {
                m.setUploadFileProgress({0.5, 1});
            },
            [](Message &m) { m.setUploadFileProgress({}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Message plain;
        // If storage were set up on any write, this message could differ from a fresh one although
        // no value changed.
        c.unset(plain); // writing a default to a plain message leaves it plain
        EXPECT_EQ(plain, Message{});

        Message m;
        c.set(m);
        EXPECT_NE(m, Message{});
        // The copy is equal at first and then reset alone. Had both shared the storage, the reset
        // would reach m too and they would still be equal.
        Message copy = m;
        EXPECT_EQ(copy, m);
        c.unset(copy); // a copy owns its fields
        EXPECT_NE(copy, m);
        EXPECT_EQ(copy, Message{}) << "a group back to its defaults equals an absent one";
    }

    Message both;
    both.setPostChatId(QStringLiteral("c"));
    both.setPostId(QStringLiteral("p"));
    // Clearing one field must not discard the group while another is still set: the post id goes
    // and the chat id stays. The result has to equal a message that was only ever given the chat
    // id.
    both.setPostId({});
    EXPECT_EQ(both.postChatId(), QStringLiteral("c"));
    Message chatOnly;
    chatOnly.setPostChatId(QStringLiteral("c"));
    EXPECT_EQ(both, chatOnly);
    EXPECT_EQ(Message().uploadStatus(), QStringLiteral("done"));
}

// Stored snapshots read back and are written again byte for byte, with and without the post fields.
TEST(Message, SnapshotsReadAndWriteBackUnchanged)
{
    // The second entry is two adjacent literals that the compiler joins into one text, so there
    // are three snapshots. Their keys stand in the order in which they are written; any other
    // order would fail the exact comparison.
    const char *cases[] = {
        R"({"out":false,"time":"","edited":false,"photo":false})",
        R"({"id":"m1","out":true,"text":"t","time":"10:00","edited":false,"photo":false,"commentCount":2,)"
        R"("threadRootId":"r","postChatId":"c","postId":"p","authorSignature":"Анна"})",
        R"({"out":false,"time":"","edited":false,"photo":false,"postChatId":"c","postId":"p"})",
    };
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        const std::optional<Message> m = Message::fromJson(Json::parse(c));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->toJson().dump(), c);
    }
    // Indexes the table above, so the snapshot with the post fields has to stay second and the
    // plain one first.
    const std::optional<Message> post = Message::fromJson(Json::parse(cases[1]));
    EXPECT_EQ(post->commentCount(), 2);
    EXPECT_EQ(post->threadRootId(), QStringLiteral("r"));
    EXPECT_EQ(post->authorSignature(), QStringLiteral("Анна"));
    EXPECT_EQ(Message::fromJson(Json::parse(cases[0])), Message{}) << "a plain snapshot holds no post fields";
}

TEST(Message, MistypedKeyAnywhereBuildsNothing)
{
    // One bad value at any depth refuses the whole message, even a number among the voter names of
    // one poll option. A part that lacks a required key counts as bad too, as with a reply without
    // a name. The last row has an acceptable JSON number that does not fit in 64 bits.
    const char *cases[] = {
        R"({"id": 5})",
        R"({"seq": "1"})",
        R"({"out": "true"})",
        R"({"reacts": {}})",
        R"({"reacts": [1]})",
        R"({"reacts": [{"e": "x", "n": 2.0}]})",
        R"({"media": [{"size": 1.5}]})",
        R"({"reply": {"text": "q"}})",
        R"({"poll": {"options": [{"voter_names": [1]}]}})",
        R"({"voice": {"wave": [0.1, "x"]}})",
        R"({"gif": "x"})",
        R"({"customSticker": {"format": "svg"}})",
        R"({"attach": {"kind": "file"}})",
        R"({"seq": 1e30})",
    };
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        // Declared inside the loop so that a text left from the previous case cannot satisfy the
        // check.
        QString error;
        EXPECT_FALSE(Message::fromJson(Json::parse(c), &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Message: ")));
    }
    QString error;
    Message::fromJson(Json::parse(R"({"reply": {"text": "q"}})"), &error);
    // Errors are nested from the outside in: the message names its key, then the inner record adds
    // its own name and the key it missed.
    EXPECT_EQ(error, QStringLiteral("Message: \"reply\": ReplyQuote: \"name\" is required"));
}

TEST(Message, LocalLabelsUnderAFixedZone)
{
    // The sign in a POSIX zone string counts westward, so 5 means five hours behind UTC. The guard
    // stays alive to the end of the test.
    const LocalTz tz("<-05>5");
    Message m;
    m.time = QStringLiteral("t");
    m.date = QStringLiteral("d");
    // A timestamp of 0 means unknown: the labels fall back to the stored texts, and there is no
    // calendar day.
    EXPECT_EQ(m.timeLabel(), QStringLiteral("t"));
    EXPECT_EQ(m.localDate(), QStringLiteral("d"));
    EXPECT_EQ(LocalTime::day(m.timeUnix), std::nullopt);
    m.timeUnix = 1704067200; // 2024-01-01 00:00 UTC is still 2023-12-31 19:00 at -05
    EXPECT_EQ(m.timeLabel(), QStringLiteral("19:00"));
    EXPECT_EQ(m.localDate(), QStringLiteral("2023-12-31"));
    // 21600 seconds less the five hours of offset leave 3600, which is one o'clock. A small
    // timestamp still counts as known; only the value 0 was shown above to mean otherwise.
    m.timeUnix = 3600 * 6; // 01:00 local on the first day of the epoch
    EXPECT_EQ(m.localDate(), QStringLiteral("1970-01-01"));
}

// Times and days near the changes of a zone with summer time, and a zone changed between two calls.
TEST(Message, LocalLabelsAcrossSummerTimeAndZoneChanges)
{
    struct Case
    {
        const char *zone;
        qint64 unix;
        const char *time;
        const char *day;
    };
    // The first zone is one hour ahead of UTC. Its summer time starts on the last Sunday of March
    // at 02:00 and ends on the last Sunday of October at 03:00. At 1711846800 the clock jumps from
    // 01:59 to 03:00. At 1729990800 it goes back from 02:59 to 02:00, so that hour occurs twice.
    // The last three rows show a day ahead of or behind UTC and an offset that is not a whole
    // number of hours.
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1711841400, "00:30", "2024-03-31"}, // midnight passed at +1
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1711846799, "01:59", "2024-03-31"}, // the last second of winter time
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1711846800, "03:00", "2024-03-31"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1729990799, "02:59", "2024-10-27"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1729990800, "02:00", "2024-10-27"},
        {"<+14>-14", 1704067200, "14:00", "2024-01-01"},
        {"<-12>12", 1704067200, "12:00", "2023-12-31"},
        {"<+0545>-5:45", 1704067200, "05:45", "2024-01-01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.unix));
        // Built anew in each pass and restored at its end, so the zone changes several times
        // within one process. An offset remembered from an earlier zone would give wrong labels in
        // the later rows.
        const LocalTz tz(c.zone);
        Message m;
        m.timeUnix = c.unix;
        EXPECT_EQ(m.timeLabel(), QString::fromLatin1(c.time));
        EXPECT_EQ(m.localDate(), QString::fromLatin1(c.day));
        // The day as a date and the day as a label have to agree, also on the two days when the
        // clock changes.
        EXPECT_EQ(LocalTime::day(c.unix), QDate::fromString(QString::fromLatin1(c.day), Qt::ISODate));
    }
}
