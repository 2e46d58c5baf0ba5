// Decisions of a message bubble: what content a message gets, when the bubble rebuilds, the read marks, where
// the meta row goes, and the small labels of the row.
#include "features/conversation/MessageRules.h"
#include "features/conversation/EntranceMemory.h"
#include "features/conversation/MessageRowView.h"

#include <gtest/gtest.h>

#include <functional>

using namespace conversation;
using C = BubbleContent;

namespace {

// Baseline for nearly every test: an incoming, acknowledged text message. The id, the non-zero seq
// and the non-empty text all affect results, so a test that needs a message without one of them
// must clear it explicitly.
model::Message text(const QString &t = QStringLiteral("привет"))
{
    model::Message m;
    m.id = QStringLiteral("m1");
    m.seq = 5;
    m.text = t;
    m.timeUnix = 1'700'000'000;
    return m;
}

// The address matters as much as the kind: a photo with neither url nor bytes does not count as a
// picture, so dropping url here would turn the album cases into plain ones.
model::MediaFile photoFile()
{
    model::MediaFile f;
    f.kind = QStringLiteral("photo");
    f.isImage = true;
    f.url = QStringLiteral("/media/p.jpg");
    return f;
}

// A file that is not a picture. One of these is enough to stop a message from counting as pure
// media.
model::MediaFile docFile()
{
    model::MediaFile f;
    f.kind = QStringLiteral("file");
    return f;
}

} // namespace

// Most rows set two competing parts, or leave the baseline text in place, so the expected content
// shows which one wins. The order pinned here is system, call, poll, round video, and custom
// sticker before sticker.
TEST(MessageRulesTest, KindPrecedenceFirstMatchWins)
{
    // The whole ContentRule is compared, so the two flags after the content are pinned along with
    // the choice itself.
    struct Case
    {
        const char *name;
        std::function<void(model::Message &)> make;
        ContentRule want;
    };
    const Case cases[] = {
        {"system beats everything",
            [](auto &m) {
                // Default-constructed parts are enough throughout this table: the choice depends
                // on a part being present, not on what it holds.
                m.system = model::SystemEvent{};
                m.call = model::CallLog{};
            },
            {C::System, false, true}},
        {"call beats poll",
            [](auto &m) {
                m.call = model::CallLog{};
                m.poll = model::PollData{};
            },
            {C::Call, false, false}},
        {"poll beats round video",
            [](auto &m) {
                // The round video loses the choice but still affects the rule: the last flag is
                // true here, while a poll with the same text and no round video expects false.
                m.poll = model::PollData{};
                m.circle = model::CircleVideo{};
            },
            {C::Poll, true, true}},
        {"round video", [](auto &m) { m.circle = model::CircleVideo{}; }, {C::Circle, false, true}},
        {"custom sticker beats sticker",
            [](auto &m) {
                m.customSticker = model::CustomSticker{};
                m.sticker = QStringLiteral("tlk:1");
            },
            {C::CustomSticker, true, true}},
        {"sticker", [](auto &m) { m.sticker = QStringLiteral("tlk:1"); }, {C::Sticker, true, true}},
        {"gif", [](auto &m) { m.gif = model::GifData{}; }, {C::Gif, true, true}},
        {"photo without text is media-only",
            [](auto &m) {
                // Text that is absent and text that is present but empty must give the same
                // result; this row covers the first and the photo flag row below covers the
                // second.
                m.text.reset();
                m.media = {photoFile()};
            },
            {C::MediaOnly, false, true}},
        {"photo flag without text",
            [](auto &m) {
                m.text = QString();
                m.photo = true;
            },
            {C::MediaOnly, false, true}},
        {"photo with caption is a captioned album",
            [](auto &m) {
                // The baseline text is left in place and serves as the caption. Removing it would
                // make this the media-only case.
                m.media = {photoFile(), photoFile()};
            },
            {C::CaptionedAlbum, false, false}},
        {"media with a reply is not pure media",
            [](auto &m) {
                // A reply takes the message out of the album path even though its only file is a
                // photo, so it falls through to the ordinary text rule.
                m.media = {photoFile()};
                m.reply = model::ReplyQuote{};
            },
            {C::Text, true, false}},
        {"a document among photos is not pure media",
            [](auto &m) {
                // Every file has to be a picture or a video for an album; a single document sends
                // the whole message to the text rule.
                m.media = {photoFile(), docFile()};
            },
            {C::Text, true, false}},
        {"voice note with text shows only the voice", [](auto &m) { m.voice = model::VoiceData{}; },
            {C::Voice, false, false}},
        {"attachment card", [](auto &m) { m.attach = model::AttachData{}; }, {C::Attach, false, false}},
        {"no text: the meta row alone", [](auto &m) { m.text.reset(); }, {C::MetaOnly, true, false}},
        {"plain text", [](auto &) {}, {C::Text, true, false}},
    };
    for (const Case &c : cases) {
        model::Message m = text();
        c.make(m);
        // A non-fatal check, so one wrong row does not hide the rest; the name identifies the row
        // in the output.
        EXPECT_EQ(contentRule(m), c.want) << c.name;
    }
    EXPECT_FALSE(placeholderContent(C::Text));
    EXPECT_FALSE(placeholderContent(C::MetaOnly));
    // The value is printed as a number, which is what identifies the failing content when this
    // loop reports an error.
    for (const C later :
        {C::Poll, C::Circle, C::Sticker, C::Gif, C::MediaOnly, C::Voice, C::Attach, C::EqShare, C::System})
        EXPECT_TRUE(placeholderContent(later)) << int(later);
}

// Each file is checked twice: alone, for the exact rule, and then with a caption, for whether it
// forms an album. Both answers must come from the same notion of what counts as visual media.
TEST(MessageRulesTest, MediaKindRulesDecideWhatIsMediaOnly)
{
    // An empty address leaves url unset instead of storing an empty string, which is how a file
    // without an address looks. The pointer is read straight away, so it must not be null.
    auto file = [](const char *kind, bool isImage, const char *url) {
        model::MediaFile f;
        f.kind = QString::fromUtf8(kind);
        f.isImage = isImage;
        if (*url)
            f.url = QString::fromUtf8(url);
        return f;
    };
    // There is no address yet, only bytes in memory. The bytes make the photo showable; the same
    // file without them expects the meta row alone.
    model::MediaFile uploading = file("photo", true, "");
    uploading.bytes = QByteArray("\xff\xd8", 2);
    // Neither the kind, the image flag nor the address ending says this is a picture, so the row
    // passes only if the mime type is consulted.
    model::MediaFile typed = file("", false, "/media/x");
    typed.mime = QStringLiteral("image/webp");
    struct Case
    {
        const char *name;
        model::MediaFile file;
        ContentRule want;
    };
    // An explicit kind outweighs the image flag: "file" marked as an image is still not a photo. A
    // video needs no address, unlike a photo. For an empty kind the address ending decides,
    // ignoring letter case and the query, as in a.PNG?s=1.
    const Case cases[] = {
        {"photo with an address", file("photo", true, "/media/p.jpg"), {C::MediaOnly, false, true}},
        {"file marked as an image", file("file", true, "/media/p.jpg"), {C::MetaOnly, true, false}},
        {"photo without an address", file("photo", true, ""), {C::MetaOnly, true, false}},
        {"photo still uploading from memory", uploading, {C::MediaOnly, false, true}},
        {"video not yet stored", file("video", false, ""), {C::MediaOnly, false, true}},
        {"untyped kind with an image type", typed, {C::MediaOnly, false, true}},
        {"untyped kind with a photo address", file("", false, "/media/a.PNG?s=1"), {C::MediaOnly, false, true}},
        {"audio", file("audio", false, "/media/s.mp3"), {C::MetaOnly, true, false}},
    };
    for (const Case &c : cases) {
        model::Message m = text();
        m.text.reset();
        m.media = {c.file};
        EXPECT_EQ(contentRule(m), c.want) << c.name;
        m.text = QStringLiteral("подпись");
        // Compares two yes/no answers: with a caption the file must become a captioned album
        // exactly when it was media-only without one. Audio, for example, must give false on both
        // sides.
        EXPECT_EQ(contentRule(m).content == C::CaptionedAlbum, c.want.content == C::MediaOnly) << c.name;
    }
}

// Pictures replace the usual frame of a call or poll. Without text or reply the margins vanish,
// with text they become 5 on all sides, and when the files do not qualify as pictures the call or
// poll keeps its own margins.
TEST(MessageRulesTest, CallsAndPollsWithPhotosTakeTheAlbumFrame)
{
    const Insets none{};
    const Insets album{5, 5, 5, 5};
    const Insets textual{12, 8, 12, 6};
    const Insets poll{12, 10, 12, 8};
    struct Case
    {
        const char *name;
        std::function<void(model::Message &)> make;
        ContentRule want;
        Insets insets;
    };
    const auto call = [](model::Message &m) { m.call = model::CallLog{}; };
    const auto withPoll = [](model::Message &m) { m.poll = model::PollData{}; };
    const auto noText = [](model::Message &m) { m.text.reset(); };
    // The rows capture the small helpers above by reference, which works because the table is used
    // only inside this test body, while those locals are still alive.
    const Case cases[] = {
        {"call with photos stands bare",
            [&](auto &m) {
                call(m);
                noText(m);
                m.media = {photoFile(), photoFile()};
            },
            {C::Call, false, true}, none},
        {"call with the photo flag stands bare",
            [&](auto &m) {
                // The photo flag alone, with no files attached, counts as pictures here just as it
                // does for a message without a call.
                call(m);
                noText(m);
                m.photo = true;
            },
            {C::Call, false, true}, none},
        {"call with photos and text has the album margin",
            [&](auto &m) {
                call(m);
                m.media = {photoFile()};
            },
            {C::Call, false, false}, album},
        {"call alone", [&](auto &m) { call(m); }, {C::Call, false, false}, textual},
        {"call with a document",
            [&](auto &m) {
                call(m);
                noText(m);
                m.media = {docFile()};
            },
            {C::Call, false, false}, textual},
        {"poll with photos stands bare",
            [&](auto &m) {
                withPoll(m);
                noText(m);
                m.media = {photoFile()};
            },
            {C::Poll, true, true}, none},
        {"poll with photos and text has the album margin",
            [&](auto &m) {
                withPoll(m);
                m.media = {photoFile(), photoFile()};
            },
            {C::Poll, true, false}, album},
        {"poll with photos and a reply keeps its own frame",
            [&](auto &m) {
                // The reply is the only difference from the bare poll row, and it alone brings
                // back the 12, 10, 12, 8 margins.
                withPoll(m);
                noText(m);
                m.media = {photoFile()};
                m.reply = model::ReplyQuote{};
            },
            {C::Poll, true, false}, poll},
        {"poll with a photo that has no address keeps its own frame",
            [&](auto &m) {
                withPoll(m);
                noText(m);
                // The photo loses its address after being added, so the list is not empty but
                // holds nothing showable. Checking only for a non-empty list would wrongly give a
                // bare poll.
                m.media = {photoFile()};
                m.media[0].url.reset();
            },
            {C::Poll, true, false}, poll},
        {"poll alone", [&](auto &m) { withPoll(m); }, {C::Poll, true, false}, poll},
    };
    for (const Case &c : cases) {
        model::Message m = text();
        c.make(m);
        // The margins are computed from the rule the code really returned, not from the expected
        // one, so this also checks that the two functions work together. A wrong rule can
        // therefore fail both checks.
        const ContentRule rule = contentRule(m);
        EXPECT_EQ(rule, c.want) << c.name;
        EXPECT_EQ(bubbleInsets(m, rule), c.insets) << c.name;
    }
}

// Checked in both directions: a part marked true must alter the signature, and one marked false
// must leave it equal. A new live field in the message belongs in the first group, otherwise
// comparing signatures would miss its change.
TEST(MessageRulesTest, LiveSignatureChangesExactlyWithLiveParts)
{
    struct Case
    {
        const char *name;
        std::function<void(model::Message &)> change;
        bool changes;
    };
    const Case cases[] = {
        {"text", [](auto &m) { m.text = QStringLiteral("другой"); }, true},
        {"edited", [](auto &m) { m.edited = true; }, true},
        {"translation loading", [](auto &m) { m.translating = true; }, true},
        {"translation failed", [](auto &m) { m.translationFailed = true; }, true},
        {"translation shown", [](auto &m) { m.translationShown = true; }, true},
        {"translated text", [](auto &m) { m.translation = QStringLiteral("hello"); }, true},
        {"upload state", [](auto &m) { m.setUploadStatus(QStringLiteral("failed")); }, true},
        {"upload progress", [](auto &m) { m.setUploadProgress(0.5); }, true},
        {"refusal reason", [](auto &m) { m.setUploadError(QStringLiteral("сообщение слишком длинное")); }, true},
        {"acknowledged", [](auto &m) { m.id = QStringLiteral("m2"); }, true},
        {"reaction count", [](auto &m) { m.reacts[0].n = 3; }, true},
        {"own reaction", [](auto &m) { m.reacts[0].me = true; }, true},
        {"poll vote", [](auto &m) { m.poll->options[0].votes = 2; }, true},
        {"poll closed", [](auto &m) { m.poll->closed = true; }, true},
        {"transcript state", [](auto &m) { m.transcriptState = model::TranscriptState::Done; }, true},
        {"transcript shown", [](auto &m) { m.transcriptShown = true; }, true},
        {"transcript text", [](auto &m) { m.transcript = QStringLiteral("слова"); }, true},
        {"quote redacted",
            [](auto &m) {
                // The base message has no reply, so this adds a quote where there was none, and
                // the signature has to notice it.
                m.reply = model::ReplyQuote{QStringLiteral("Вера"), QStringLiteral("удалено"), {}};
            },
            true},
        {"seq", [](auto &m) { m.seq = 99; }, false},
        {"time", [](auto &m) { m.timeUnix += 60; }, false},
        {"sender", [](auto &m) { m.sender = QStringLiteral("Вера"); }, false},
        {"reactor names", [](auto &m) { m.reacts[0].who = {QStringLiteral("Борис")}; }, false},
        {"comment count", [](auto &m) { m.setCommentCount(4); }, false},
    };
    // The base needs one reaction and one poll option because several rows edit element 0 of those
    // lists. Their starting values, such as count 1 and votes 0, differ from what the rows assign,
    // so each edit is a real change.
    model::Message base = text();
    base.reacts = {model::Reaction{QStringLiteral("👍"), 1, false, {}}};
    model::PollData poll;
    poll.options = {model::PollOption{QStringLiteral("a"), QStringLiteral("Да"), 0, false, {}}};
    base.poll = poll;
    const QString before = messageLiveSig(base);
    for (const Case &c : cases) {
        // Starting again from a copy of the base keeps one row's edit from leaking into the next
        // and masking a missing field.
        model::Message m = base;
        c.change(m);
        EXPECT_EQ(messageLiveSig(m) != before, c.changes) << c.name;
    }
}

// The rows fix an order of decisions: incoming gives no mark, even when refused; refusal beats
// saved messages; a missing id means pending, even in saved messages; saved then means read; only
// after that is seq compared with the peer's read position.
TEST(MessageRulesTest, ReadMarks)
{
    struct Case
    {
        bool out;
        qint64 seq;
        bool saved;
        qint64 peerRead;
        ReadMark want;
        bool refused = false;
        bool acknowledged = true; // the service gave it its id
    };
    // The read position is inclusive: seq 5 is only sent at position 4 but read at 5. A seq of 0
    // means the order is unknown, so it stays sent at position 10, although 0 is below 10.
    const Case cases[] = {
        {false, 5, false, 10, ReadMark::None}, // incoming: no marks
        {true, 0, false, 10, ReadMark::Pending, false, false}, // local echo before the server answered
        {true, 0, true, 0, ReadMark::Pending, false, false}, // not sent yet, in the saved messages too
        {true, 0, false, 10, ReadMark::Sent}, // acknowledged, its order not known yet
        {true, 5, false, 4, ReadMark::Sent},
        {true, 5, false, 5, ReadMark::Read},
        {true, 5, false, 6, ReadMark::Read},
        {true, 0, true, 0, ReadMark::Read}, // saved messages are always read
        {true, 0, false, 10, ReadMark::Failed, true},
        {true, 0, true, 0, ReadMark::Failed, true}, // refused
        {false, 0, false, 0, ReadMark::None, true},
    };
    for (const Case &c : cases) {
        model::Message m = text();
        m.out = c.out;
        m.seq = c.seq;
        // Refusal has no field of its own; it is expressed through the upload status, so this
        // exact string is what the read mark depends on.
        if (c.refused)
            m.setUploadStatus(QStringLiteral("failed"));
        // The baseline message already carries an id, so a local echo has to be made by removing
        // it. Having an id is what separates sent from pending.
        if (!c.acknowledged)
            m.id.reset();
        EXPECT_EQ(readMark(m, c.saved, c.peerRead), c.want) << c.out << " " << c.seq << " " << c.peerRead;
    }
}

// Loading and failure take their own line even though there is no translated text yet. A
// translation marked as shown but empty leaves nothing under the text, so the row stays inline.
TEST(MessageRulesTest, MetaRowInlineUnlessSomethingHangsUnderTheText)
{
    struct Case
    {
        const char *name;
        std::function<void(model::Message &)> change;
        bool preview;
        bool ownLine;
    };
    const Case cases[] = {
        {"plain text", [](auto &) {}, false, false},
        {"link preview", [](auto &) {}, true, true},
        {"translation loading", [](auto &m) { m.translating = true; }, false, true},
        {"translation failed", [](auto &m) { m.translationFailed = true; }, false, true},
        {"translation shown",
            [](auto &m) {
                m.translationShown = true;
                m.translation = QStringLiteral("hi");
            },
            false, true},
        {"translation shown but empty",
            [](auto &m) {
                m.translationShown = true;
                m.translation = QString();
            },
            false, false},
    };
    for (const Case &c : cases) {
        model::Message m = text();
        c.change(m);
        EXPECT_EQ(metaOnOwnLine(m, c.preview), c.ownLine) << c.name;
    }
}

TEST(MessageRulesTest, MetaTextSignatureTimeAndEditMark)
{
    model::Message m = text();
    m.time = QStringLiteral("12:40");
    // The baseline has a real timestamp; clearing it leaves the ready-made time string as the only
    // source, so the expected label is fixed.
    m.timeUnix = 0;
    EXPECT_EQ(metaText(m), QStringLiteral("12:40"));
    m.edited = true;
    m.setAuthorSignature(QStringLiteral("Анна"));
    // Signature, time and edit mark appear in this order, each with its own separator. The first
    // check shows that absent parts leave no stray comma or dot behind.
    EXPECT_EQ(metaText(m), QStringLiteral("Анна, 12:40 · изм."));
}

// The first argument moves the 7 between the third and fourth radius. When the second argument is
// false, one more radius drops from 20 to 8: the second if the first argument is true, otherwise
// the first.
TEST(MessageRulesTest, RadiiPutTheSmallCornerOnTheTailSide)
{
    EXPECT_EQ(bubbleRadii(true, true), (Radii{20, 20, 7, 20}));
    EXPECT_EQ(bubbleRadii(true, false), (Radii{20, 8, 7, 20}));
    EXPECT_EQ(bubbleRadii(false, true), (Radii{20, 20, 20, 7}));
    EXPECT_EQ(bubbleRadii(false, false), (Radii{8, 20, 20, 7}));
    // The limit does not grow in proportion to the space: 500 allows 380, but 1180 allows only
    // 420.
    EXPECT_DOUBLE_EQ(bubbleMaxWidth(1180), 420);
    EXPECT_DOUBLE_EQ(bubbleMaxWidth(500), 380);
}

TEST(MessageRulesTest, RowParts)
{
    model::Message in = text();
    in.sender = QStringLiteral("Вера");
    // Both flags must be true for the name to show, and each is switched off in turn. The outgoing
    // copy below shows that direction overrides them.
    EXPECT_TRUE(showSenderName(in, true, true));
    EXPECT_FALSE(showSenderName(in, true, false));
    EXPECT_FALSE(showSenderName(in, false, true));
    EXPECT_TRUE(showAvatarColumn(in, true));
    model::Message anonymous = text();
    EXPECT_FALSE(showAvatarColumn(anonymous, true)) << "no sender name: not indented";
    // Copied from the message that has a sender, so the direction is the only reason for the name
    // and the avatar column to disappear.
    model::Message out = in;
    out.out = true;
    EXPECT_FALSE(showSenderName(out, true, true));
    EXPECT_FALSE(showAvatarColumn(out, true));

    model::Message fwd = text();
    fwd.forwarded = model::ForwardInfo{QStringLiteral("Канал"), std::nullopt};
    EXPECT_TRUE(showForwardHeader(fwd));
    // The forward data stays in place; the post chat id alone is enough to suppress the header.
    fwd.setPostChatId(QStringLiteral("c1"));
    EXPECT_FALSE(showForwardHeader(fwd)) << "a channel post in its discussion has no header";

    // The first flag wins over the second: with both set the gap is 16, not 3. With neither set it
    // is 9.
    EXPECT_EQ(spaceAbove(true, true), 16);
    EXPECT_EQ(spaceAbove(false, true), 3);
    EXPECT_EQ(spaceAbove(false, false), 9);
    // The three inputs are alternatives: either flag is enough, and so is the type "channel" with
    // both flags off.
    EXPECT_FALSE(mentionsOn(false, false, QString()));
    EXPECT_TRUE(mentionsOn(true, false, QString()));
    EXPECT_TRUE(mentionsOn(false, true, QStringLiteral("guild_text")));
    EXPECT_TRUE(mentionsOn(false, false, QStringLiteral("channel")));

    model::Message noId = text();
    noId.id.reset();
    // Without an id the key comes from the row index, so it changes if the row moves. With an id
    // the index is ignored and the key stays the same wherever the row is.
    EXPECT_EQ(messageKey(noId, 7), QStringLiteral("idx:7"));
    EXPECT_EQ(messageKey(text(), 7), QStringLiteral("m1"));
}

TEST(MessageRulesTest, CommentCountsInRussian)
{
    // The word form follows the last digit, except after 11 and 12, so 21 takes the form of 1
    // while 111 takes that of 11. Zero gives an invitation to comment instead of a count.
    const std::pair<int, const char *> cases[] = {{1, "1 комментарий"}, {2, "2 комментария"}, {5, "5 комментариев"},
        {11, "11 комментариев"}, {12, "12 комментариев"}, {21, "21 комментарий"}, {22, "22 комментария"},
        {25, "25 комментариев"}, {111, "111 комментариев"}, {0, "Оставить комментарий"}};
    for (const auto &[n, want] : cases)
        EXPECT_EQ(commentsLabel(n), QString::fromUtf8(want)) << n;
}

TEST(MessageRulesTest, ReactorNamesPutTheUserFirstOnce)
{
    // The list has the user in second place, an empty name and a repeated one. The result moves
    // the user to the front, drops the empty entry and keeps the first copy of each name, so five
    // entries become three.
    model::Reaction own{QStringLiteral("👍"), 3, true,
        {QStringLiteral("Борис"), QStringLiteral("Вы"), QString(), QStringLiteral("Борис"), QStringLiteral("Вера")}};
    EXPECT_EQ(reactorNames(own), (QStringList{QStringLiteral("Вы"), QStringLiteral("Борис"), QStringLiteral("Вера")}));
    // The count of 2 comes without names. The result stays empty and is not padded to match the
    // count.
    model::Reaction anonymous{QStringLiteral("🔥"), 2, false, {}};
    EXPECT_TRUE(reactorNames(anonymous).isEmpty());
}

TEST(MessageRulesTest, PreviewPictureOnlyFromTheService)
{
    // Only a path with a single leading slash passes. Two slashes also start with one, but they
    // name another host, so checking the first character alone would let that row through. Refused
    // input gives an empty string.
    const std::pair<const char *, const char *> cases[] = {
        {"/media/p.jpg", "/media/p.jpg"},
        {"//evil.example/p.jpg", ""},
        {"https://evil.example/p.jpg", ""},
        {"", ""},
        {"media/p.jpg", ""},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(previewImagePath(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
}

TEST(MessageRulesTest, FirstPreviewUrl)
{
    // Punctuation around an address is cut, such as the final dot or the closing bracket, while
    // dots inside the host stay. Only http and https count, and the first address wins.
    const std::pair<const char *, const char *> cases[] = {
        {"смотри https://example.com/a?b=1.", "https://example.com/a?b=1"},
        {"(http://x.org/page)", "http://x.org/page"},
        {"no address here", ""},
        {"ftp://files.example", ""},
        {"two: https://a.example and https://b.example", "https://a.example"},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(firstPreviewUrl(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
}

TEST(MessageRulesTest, EntranceOncePerKeyOnlyForTheMarkedRowAndNeverWithReduceMotion)
{
    EntranceMemory memory;
    // The call returns false but still records the key, which is why the same key is refused next
    // even when it is the marked row. The order of these calls matters, since they share one
    // memory.
    EXPECT_FALSE(memory.take(QStringLiteral("a"), false, false)) << "not the newest row";
    EXPECT_FALSE(memory.take(QStringLiteral("a"), true, false)) << "seen already";
    EXPECT_TRUE(memory.take(QStringLiteral("b"), true, false));
    EXPECT_FALSE(memory.take(QStringLiteral("b"), true, false));
    EXPECT_FALSE(memory.take(QStringLiteral("c"), true, true)) << "reduce motion";
    // Past 4000 keys the set is emptied, so an old key may rise in again.
    for (int i = 0; i < 4000; ++i)
        memory.take(QString::number(i), false, false);
    // Key b was refused before the loop, so true here proves the set was emptied. The loop's keys
    // are digits, so they do not collide with the letters, and unmarked calls still fill the set.
    EXPECT_TRUE(memory.take(QStringLiteral("b"), true, false));
}

// Flags are added and not cleared, so each step proves that the new state overrides the earlier
// ones: shown wins while the failure is still set, and loading wins over both.
TEST(MessageRulesTest, OneTranslationLineLoadingFirstThenShownThenFailed)
{
    model::Message m = text();
    EXPECT_EQ(translationLine(m).state, TranslationLine::None);
    m.translationFailed = true;
    EXPECT_EQ(
        translationLine(m), (TranslationLine{TranslationLine::Failed, QStringLiteral("не удалось перевести"), {}}));
    m.translationShown = true;
    m.translation = QStringLiteral("hello");
    m.translationLang = QStringLiteral("en");
    // The language code is stored in lower case and appears in upper case in the caption.
    EXPECT_EQ(translationLine(m),
        (TranslationLine{TranslationLine::Shown, QStringLiteral("hello"), QStringLiteral("переведено · EN")}));
    m.translating = true;
    EXPECT_EQ(translationLine(m).state, TranslationLine::Loading);
}
