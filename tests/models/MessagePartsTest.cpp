/*
 * Checks the small records that a message is made of: their JSON form, file size labels, file
 * extensions and the compact text listing who reacted. A single table drives the JSON checks by
 * reading a snippet with a record's own reader, writing it back and comparing the exact text. That
 * shows defaults, omitted keys and key order together. The roster tests build their input from
 * separator characters, and the parser is expected to clean up the emoji it uses as keys.
 */
#include "models/AttachData.h"
#include "models/CallLog.h"
#include "models/CircleVideo.h"
#include "models/ForwardInfo.h"
#include "models/MediaFile.h"
#include "models/PollOption.h"
#include "models/Reaction.h"
#include "models/ReactionRoster.h"
#include "models/ReplyQuote.h"
#include "models/SystemEvent.h"
#include "models/VoiceData.h"

#include <gtest/gtest.h>

#include <functional>

using model::Json;

namespace {

// Reads the JSON with the record's reader and writes it back; nothing when the reader refuses.
template <typename T> std::optional<std::string> rewrite(const char *json)
{
    // Text that is not JSON at all would throw here, so an empty result can only mean that the
    // record's reader refused the content.
    const std::optional<T> record = T::fromJson(Json::parse(json));
    if (!record)
        return std::nullopt;
    return record->toJson().dump();
}

} // namespace

TEST(MessageParts, DefaultsOmittedKeysAndStrictTypes)
{
    struct Case
    {
        const char *name;
        // Each instance of the template has the same signature whatever the record type, which
        // lets one table hold them all.
        std::function<std::optional<std::string>(const char *)> rewrite;
        const char *in;
        const char *out; // nullptr: refused
    };
    // Records differ in what they leave out. ForwardInfo writes back an empty fromId, so empty and
    // absent stay distinct, while SystemEvent drops an empty actor. A reaction count must be an
    // integer and refuses 2.0; poll votes accept it and write 2, but zero votes are omitted. Wave
    // values are held as doubles, so 1 comes back as 1.0. A call's duration is cut from 12.7 to 12
    // and may be negative.
    const Case cases[] = {
        {"ReplyQuote", rewrite<model::ReplyQuote>, R"({"name":"a","text":"b"})", R"({"name":"a","text":"b"})"},
        {"ReplyQuote", rewrite<model::ReplyQuote>, R"({"name":"a"})", nullptr},
        {"ReplyQuote", rewrite<model::ReplyQuote>, R"({"name":"a","text":"b","msg_id":1})", nullptr},
        {"ForwardInfo", rewrite<model::ForwardInfo>, R"({})", R"({"fromName":""})"},
        {"ForwardInfo", rewrite<model::ForwardInfo>, R"({"fromId":""})", R"({"fromName":"","fromId":""})"},
        {"Reaction", rewrite<model::Reaction>, R"({"e":"x","n":2})", R"({"e":"x","n":2,"me":false})"},
        {"Reaction", rewrite<model::Reaction>, R"({"e":"x","n":2.0})", nullptr},
        {"Reaction", rewrite<model::Reaction>, R"({"e":"x"})", nullptr},
        {"PollOption", rewrite<model::PollOption>, R"({"votes":2.0})", R"({"id":"","text":"","votes":2})"},
        {"PollOption", rewrite<model::PollOption>, R"({"votes":0,"me":false,"voter_names":[]})",
            R"({"id":"","text":""})"},
        {"PollOption", rewrite<model::PollOption>, R"({"me":"yes"})", nullptr},
        {"VoiceData", rewrite<model::VoiceData>, R"({})", R"({"dur":"0:00"})"},
        {"VoiceData", rewrite<model::VoiceData>, R"({"dur":null,"wave":[1,0.5]})",
            R"({"dur":"0:00","wave":[1.0,0.5]})"},
        {"CircleVideo", rewrite<model::CircleVideo>, R"({"url":"u"})", R"({"dur":"0:00","url":"u","shape":"circle"})"},
        {"AttachData", rewrite<model::AttachData>, R"({"kind":"k","icon":"i","title":"t","sub":"s"})", nullptr},
        {"MediaFile", rewrite<model::MediaFile>, R"({})", R"({"name":"","size":0,"isImage":false,"kind":"file"})"},
        {"MediaFile", rewrite<model::MediaFile>, R"({"size":1.0})", nullptr},
        {"MediaFile", rewrite<model::MediaFile>, R"({"w":0,"h":-1,"dur":""})",
            R"({"name":"","size":0,"isImage":false,"kind":"file"})"},
        {"SystemEvent", rewrite<model::SystemEvent>, R"({"actor":""})", R"({"kind":""})"},
        {"CallLog", rewrite<model::CallLog>, R"({"dur":12.7})", R"({"result":"","mode":"audio","dur":12})"},
        {"CallLog", rewrite<model::CallLog>, R"({"mode":null,"dur":-3})", R"({"result":"","mode":"audio","dur":-3})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.in);
        const std::optional<std::string> out = c.rewrite(c.in);
        if (c.out) {
            // Stops the test before the next line would read an empty result.
            ASSERT_TRUE(out);
            EXPECT_EQ(*out, c.out);
        } else {
            EXPECT_FALSE(out);
        }
    }
}

TEST(MediaFile, SizeLabelRoundsHalvesAwayFromZero)
{
    // Sizes of zero or less have no label. The unit is chosen before rounding: 1048575 is still
    // below one megabyte, so it shows as 1024 КБ and not as 1.0 МБ. 1536 bytes are 1.5 units and
    // round up to 2. The largest 64-bit size has to pass without overflowing; divided by 1048576
    // it rounds to 8796093022208.0.
    const std::pair<qint64, const char *> cases[] = {
        {0, ""},
        {-5, ""},
        {1, "1 Б"},
        {1023, "1023 Б"},
        {1024, "1 КБ"},
        {1536, "2 КБ"},
        {2560, "3 КБ"}, // 2.5: a round-half-even formatter would say 2
        {1048575, "1024 КБ"},
        {1048576, "1.0 МБ"},
        {1572864, "1.5 МБ"},
        {1310720, "1.3 МБ"}, // 1.25 exactly: away from zero, not to even
        {10433332, "10.0 МБ"}, // 9.95 and a bit: the carry reaches the whole part
        {std::numeric_limits<qint64>::max(), "8796093022208.0 МБ"},
    };
    for (const auto &[size, label] : cases) {
        model::MediaFile file;
        file.size = size;
        EXPECT_EQ(file.sizeLabel(), QString::fromUtf8(label)) << size;
    }
}

TEST(MediaFile, ExtensionAndCopyWith)
{
    // Only the part after the last dot counts, and it is given in capitals for display, unlike the
    // lower-case result of mediaExt. A final dot leaves nothing to show.
    const std::pair<const char *, const char *> cases[]
        = {{"report.final.PDF", "PDF"}, {"archive.tar.gz", "GZ"}, {"README", ""}, {"name.", ""}, {".bashrc", "BASHRC"}};
    for (const auto &[name, ext] : cases) {
        model::MediaFile file;
        file.name = QString::fromUtf8(name);
        EXPECT_EQ(file.ext(), QString::fromUtf8(ext)) << name;
    }

    model::MediaFile file;
    file.name = QStringLiteral("a.mp4");
    file.path = QStringLiteral("/tmp/a.mp4");
    file.bytes = QByteArray("raw");
    file.mime = QStringLiteral("video/mp4");
    // An upload adds the server address and the kind. The local path and bytes have to survive the
    // copy, or the file could no longer be shown from local data.
    const model::MediaFile uploaded
        = file.copyWith({.url = QStringLiteral("/media/a.mp4"), .kind = QStringLiteral("video")});
    EXPECT_EQ(uploaded.url, QStringLiteral("/media/a.mp4"));
    EXPECT_EQ(uploaded.kind, QStringLiteral("video"));
    EXPECT_EQ(uploaded.mime, file.mime);
    EXPECT_EQ(uploaded.path, file.path);
    EXPECT_EQ(uploaded.bytes, file.bytes);
}

TEST(ReactionRoster, ParsesRecordsAndFields)
{
    // 0x1E separates records, 0x1F separates the fields inside one, and 0xFE0F is the variation
    // selector that may follow an emoji.
    const QChar rs(0x1E), us(0x1F), vs(0xFE0F);
    const QString heart = QString::fromUcs4(U"\u2764");
    const QString thumbs = QString::fromUcs4(U"\U0001F44D");
    // The first record ends in an empty field, which must not become a nameless person. The second
    // is an emoji alone and still gets an entry, with an empty list.
    const QString roster = heart + vs + us + QStringLiteral("Анна") + us + rs + thumbs;
    const QHash<QString, QStringList> parsed = model::parseReactionRoster(roster);
    EXPECT_EQ(parsed.size(), 2);
    // The lookup uses the bare heart although the roster had the selector after it, so keys are
    // stored without it.
    EXPECT_EQ(parsed.value(heart), QStringList{QStringLiteral("Анна")});
    EXPECT_TRUE(parsed.contains(thumbs));
    EXPECT_TRUE(parsed.value(thumbs).isEmpty());

    EXPECT_TRUE(model::parseReactionRoster({}).isEmpty());
    // A record that starts with the unit separator has no emoji and is skipped; a later duplicate wins.
    const QString tricky = us + QStringLiteral("x") + rs + thumbs + us + QStringLiteral("a") + rs + thumbs + vs + us
        + us + QStringLiteral("b");
    // The third record's selector is removed, which puts it under the same key as the second. Its
    // list replaces the earlier one, so only b is left, and the empty field before b is dropped.
    const QHash<QString, QStringList> second = model::parseReactionRoster(tricky);
    EXPECT_EQ(second.size(), 1);
    EXPECT_EQ(second.value(thumbs), QStringList{QStringLiteral("b")});

    EXPECT_EQ(model::canonReactionEmoji(heart + vs), heart);
    // Selectors are removed wherever they stand, not just a single one at the end.
    EXPECT_EQ(model::canonReactionEmoji(vs + heart + vs + vs), heart);
}
