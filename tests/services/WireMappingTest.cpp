// Wire -> record mapping: which parts are present, sanitised previews, absolute upload addresses.
#include "services/WireMapping.h"
#include "util/ServiceHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace services;

namespace {

// Fills protobuf messages by hand, maps them with chatFromWire, messageFromWire and
// snapshotFromWire, and compares the records that come out field by field. One test goes the other
// way, from records through voiceToWire, pollToWire, mediaToWire and activityToWire. Variants of
// one rule sit in a table whose rows run through the same loop, so a new variant is a new row.
// Many numbers are larger than 32 bits can hold, so that a narrowing on the way changes the
// result. Tests pass no message or record to one another; they share only the two constants below.
const QString kTag = QChar(0x0001) + QStringLiteral("TLKE1:");
// Compared as a whole string, so new wording in the mapping has to be entered here too.
const QString kPlaceholder = QStringLiteral("Старое зашифрованное сообщение");

} // namespace

// Everything from the tag to the end gives way to the placeholder, and what stands before it
// stays: "Вы: " + tag + payload becomes "Вы: " + placeholder. The match needs the leading U+0001,
// so a person who types "TLKE1:" keeps the text.
TEST(WireMapping, SanitizePreviewCutsAtTheEncryptedTag)
{
    struct Case
    {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("привет"), QStringLiteral("привет")},
        {QStringLiteral("Вы: ") + kTag + QStringLiteral("eyJ2IjoyfQ=="), QStringLiteral("Вы: ") + kPlaceholder},
        {kTag + QStringLiteral("eyJ2IjoyfQ=="), kPlaceholder},
        {QString(), QString()},
        {QStringLiteral("TLKE1: without the control character"),
            QStringLiteral("TLKE1: without the control character")},
    };
    // The rows have no name, so the input itself marks which one failed.
    for (const Case &c : cases)
        EXPECT_EQ(sanitizePreview(c.in), c.out) << c.in.toStdString();
}

TEST(WireMapping, ChatCopiesEveryFieldAndNeverMarksBotOrSaved)
{
    wire::Chat w;
    w.set_id("dm_a_b");
    w.set_name("Анна");
    w.set_av("#FF7C5C");
    w.set_txt("А");
    w.set_avatar_url("/media/a.jpg");
    w.set_online(true);
    w.set_prev("hi");
    w.set_time("12:30");
    // Above the signed 32-bit limit of 2,147,483,647; cut to 32 bits it would read 705,032,704.
    w.set_time_unix(5'000'000'000LL);
    w.set_unread(3);
    w.set_kind("guild_text");
    w.set_guild_id("g1");
    w.set_parent_id("cat1");
    w.set_position(7);
    // The low 47 bits are set. Cut to 32 bits the mask would become 0xffffffff, which is -1 as a
    // signed int.
    w.set_my_perms(0x7fff'ffff'ffffLL);
    // The low 32 bits are all zero, so a narrowed copy would be 0 and not merely a little off.
    w.set_peer_read_seq(1LL << 40);
    w.set_mention_count(2);
    w.set_draft("черновик");
    w.set_owner_id("u1");
    w.set_verified(true);
    w.set_emoji_status("⭐");

    const model::Chat chat = chatFromWire(w);
    EXPECT_EQ(chat.id, QStringLiteral("dm_a_b"));
    EXPECT_EQ(chat.name, QStringLiteral("Анна"));
    EXPECT_EQ(chat.avatarUrl, QStringLiteral("/media/a.jpg"));
    EXPECT_EQ(chat.timeUnix, 5'000'000'000LL);
    EXPECT_EQ(chat.unread, 3);
    EXPECT_EQ(chat.guildId, QStringLiteral("g1"));
    EXPECT_EQ(chat.parentId, QStringLiteral("cat1"));
    EXPECT_EQ(chat.position, 7);
    EXPECT_EQ(chat.myPerms, 0x7fff'ffff'ffffLL);
    EXPECT_EQ(chat.peerReadSeq, 1LL << 40);
    EXPECT_EQ(chat.mentionCount, 2);
    EXPECT_EQ(chat.draft, QStringLiteral("черновик"));
    EXPECT_EQ(chat.ownerId, QStringLiteral("u1"));
    EXPECT_TRUE(chat.verified);
    // Nothing in the wire message above speaks of these three, so the record has to come with its
    // own defaults: false, false and no pinned quote.
    EXPECT_FALSE(chat.bot);
    EXPECT_FALSE(chat.saved);
    EXPECT_FALSE(chat.pinned.has_value());
}

// Avatar gradients and kinds are decoded once per distinct text: repeated, new, past the bound of texts
// kept or empty, each chat gets its own text.
TEST(WireMapping, AvatarsAndKindsDecodeAlikeWhetherSeenBeforeOrNot)
{
    // The first 400 rounds bring a new number each, the last 300 return to 0..4. By round 400, 392
    // different gradients and 200 numbered kinds have gone by, and "#100000" is asked for again. A
    // kept text that was replaced or mixed up with another would show there.
    for (int i = 0; i < 700; ++i) {
        const int n = i < 400 ? i : i % 5;
        wire::Chat w;
        // Rounds 7, 57, 107 and so on up to 657 send an empty avatar between filled ones, so an
        // empty text must not pick up the gradient of the chat before it.
        w.set_av(i % 50 == 7 ? std::string() : "linear-gradient(135deg, #" + std::to_string(100000 + n) + ", #7C5CFF)");
        // Odd n repeat "group" while even n make a text of their own, such as "канал 398": the
        // same field sees a steady repeat and a stream of new values in turn.
        w.set_kind(n % 2 ? "group" : "канал " + std::to_string(n));
        const model::Chat chat = chatFromWire(w);
        // The expected text is decoded afresh from this round's bytes, so it can't share a mistake
        // with a copy kept by the mapping.
        EXPECT_EQ(chat.av, QString::fromStdString(w.av())) << i;
        EXPECT_EQ(chat.kind, QString::fromUtf8(w.kind().data(), qsizetype(w.kind().size()))) << i;
    }
}

// Two people taking turns over a day: each message's texts are its own as sent, and a text the last few
// messages had is the same copy, not a new one per message.
TEST(WireMapping, MessagesShareTheTextsOfTheMessagesJustBefore)
{
    // Keeps all 40 records alive, because the sharing checks after the loop compare messages far
    // apart.
    std::vector<model::Message> mapped;
    for (int i = 0; i < 40; ++i) {
        wire::Message w;
        w.set_id("m" + std::to_string(i));
        // Four messages share each minute: 0..3 have "09:10", 4..7 "09:11", up to 16..19 with
        // "09:14". From 20 on the time is empty.
        w.set_time(i < 20 ? "09:1" + std::to_string(i / 4) : "");
        w.set_date(i < 30 ? "2026-12-19" : "2026-12-20");
        w.set_sender(i % 2 ? "Борис" : "Анна");
        w.set_sender_id(i % 2 ? "u2" : "u1");
        w.set_text("Сообщение " + std::to_string(i));
        mapped.push_back(messageFromWire(w));
        // Good only until the next push_back, which may move the vector's elements.
        const model::Message &m = mapped.back();
        EXPECT_EQ(m.time, i < 20 ? QStringLiteral("09:1%1").arg(i / 4) : QString()) << i;
        EXPECT_EQ(m.date, i < 30 ? QStringLiteral("2026-12-19") : QStringLiteral("2026-12-20")) << i;
        EXPECT_EQ(m.sender, i % 2 ? QStringLiteral("Борис") : QStringLiteral("Анна")) << i;
        EXPECT_EQ(m.senderId, i % 2 ? QStringLiteral("u2") : QStringLiteral("u1")) << i;
    }
    // isSharedWith asks whether both strings use the same storage; equal contents alone would not
    // show that. Message 1 has the other sender, so remembering just the last text would not be
    // enough here.
    EXPECT_TRUE(mapped[2].sender->isSharedWith(*mapped[0].sender));
    // The id "u2" comes back in every odd message from 1 to 39, and the first copy has to last
    // through all of them.
    EXPECT_TRUE(mapped[39].senderId->isSharedWith(*mapped[1].senderId));
    EXPECT_TRUE(mapped[29].date.isSharedWith(mapped[0].date));
    EXPECT_TRUE(mapped[3].time.isSharedWith(mapped[0].time));
    // Message 3 still has "09:10" and message 4 has "09:11": a new text must get storage of its
    // own.
    EXPECT_FALSE(mapped[4].time.isSharedWith(mapped[3].time));
    EXPECT_FALSE(mapped[1].text->isSharedWith(*mapped[0].text));

    // A copy changed later is the message's own: the other messages keep the text as sent.
    mapped[0].sender = *mapped[0].sender + QStringLiteral("!");
    EXPECT_EQ(mapped[2].sender, QStringLiteral("Анна"));
}

// The wire gives the id "m9" twice, on the chat and inside the quote. The record keeps it in
// pinnedMessageId alone, and the quote's msgId stays empty.
TEST(WireMapping, PinnedQuoteIsSanitisedAndCarriesNoMessageId)
{
    struct Case
    {
        const char *name;
        std::optional<QString> wireText; // absent: `pinned` not set
        // Absent means that no quote is expected; a present but empty QString means a quote whose
        // text is empty. The rows "unset" and "empty" differ only in this.
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"unset", std::nullopt, std::nullopt},
        {"plain", QStringLiteral("hello"), QStringLiteral("hello")},
        {"encrypted", kTag + QStringLiteral("AAAA"), kPlaceholder},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases) {
        wire::Chat w;
        // Set in every row, also where no quote follows, since the id has to come through without
        // one.
        w.set_pinned_message_id("m9");
        if (c.wireText) {
            // Calling mutable_pinned() is enough to make the part present, even before a field is
            // set, so it must stay inside this branch or the "unset" row would no longer be unset.
            w.mutable_pinned()->set_name("Bob");
            w.mutable_pinned()->set_text(c.wireText->toStdString());
            w.mutable_pinned()->set_msg_id("m9");
        }
        const model::Chat chat = chatFromWire(w);
        // An ASSERT because the lines below dereference the quote. When it fails, the test ends
        // and the remaining rows don't run.
        ASSERT_EQ(chat.pinned.has_value(), c.text.has_value()) << c.name;
        EXPECT_EQ(chat.pinnedMessageId, QStringLiteral("m9")) << c.name;
        if (c.text) {
            EXPECT_EQ(chat.pinned->text, *c.text) << c.name;
            EXPECT_EQ(chat.pinned->name, QStringLiteral("Bob")) << c.name;
            EXPECT_TRUE(chat.pinned->msgId.isEmpty()) << c.name;
        }
    }
}

TEST(WireMapping, MessagePartsArePresentOnlyWhenSet)
{
    struct Case
    {
        const char *name;
        std::function<void(wire::Message &)> set;
        // Runs on the result of messageFromWire after `set` has filled the message. An ASSERT
        // needs a function that returns void, and a failing one leaves just this lambda, so the
        // rows after it still run.
        std::function<void(const model::Message &)> check;
    };
    const Case cases[] = {
        {"bare message has nothing optional", [](wire::Message &) {},
            [](const model::Message &m) {
                // EXPECT_FALSE on an optional tests presence, not contents: an empty but present
                // text would fail here. Reactions and media are lists and have no absent state, so
                // they are checked for being empty.
                EXPECT_FALSE(m.id);
                EXPECT_FALSE(m.text);
                EXPECT_FALSE(m.sender);
                EXPECT_FALSE(m.senderId);
                EXPECT_FALSE(m.reply || m.gif || m.attach || m.voice || m.circle || m.forwarded || m.poll || m.call
                    || m.system || m.sticker || m.customSticker);
                EXPECT_TRUE(m.reacts.isEmpty());
                EXPECT_TRUE(m.media.isEmpty());
            }},
        {"empty id stays absent, empty text is present",
            [](wire::Message &w) {
                // Setting a field to "" still marks it as sent. For text and sender that gives a
                // present, empty value, while an empty id counts as no id at all.
                w.set_id("");
                w.set_text("");
                w.set_sender("");
            },
            [](const model::Message &m) {
                EXPECT_FALSE(m.id);
                ASSERT_TRUE(m.text);
                EXPECT_TRUE(m.text->isEmpty());
                EXPECT_TRUE(m.sender);
            }},
        {"64-bit seq and time survive",
            [](wire::Message &w) {
                w.set_id("m1");
                // This is 2^53 + 1, the first whole number a double can't hold. A detour through
                // floating point would return 9,007,199,254,740,992.
                w.set_seq(9'007'199'254'740'993LL);
                w.set_time_unix(4'102'444'800LL);
            },
            [](const model::Message &m) {
                EXPECT_EQ(m.id, QStringLiteral("m1"));
                EXPECT_EQ(m.seq, 9'007'199'254'740'993LL);
                EXPECT_EQ(m.timeUnix, 4'102'444'800LL);
            }},
        {"reply is copied without sanitising",
            [](wire::Message &w) {
                // A reply keeps the tagged text as it came, unlike the pinned quote and the chat
                // preview, where the placeholder takes its place.
                w.mutable_reply()->set_text((kTag + QStringLiteral("x")).toStdString());
                w.mutable_reply()->set_msg_id("m0");
            },
            [](const model::Message &m) {
                ASSERT_TRUE(m.reply);
                EXPECT_EQ(m.reply->text, kTag + QStringLiteral("x"));
                EXPECT_EQ(m.reply->msgId, QStringLiteral("m0"));
            }},
        {"custom sticker form is parsed beside the raw text",
            [](wire::Message &w) { w.set_sticker(R"(cst:{"id":"s1","format":"svg","data":"<svg/>"})"); },
            [](const model::Message &m) {
                // The prefix "cst:" followed by JSON fills customSticker, and the raw text stays
                // available in sticker.
                ASSERT_TRUE(m.sticker);
                ASSERT_TRUE(m.customSticker);
                EXPECT_EQ(m.customSticker->id, QStringLiteral("s1"));
            }},
        {"built-in sticker has no custom sticker", [](wire::Message &w) { w.set_sticker("tlk:cat"); },
            [](const model::Message &m) {
                // Without the "cst:" prefix the text is kept as it is and nothing is parsed.
                EXPECT_EQ(m.sticker, QStringLiteral("tlk:cat"));
                EXPECT_FALSE(m.customSticker);
            }},
        {"broken custom sticker gives none", [](wire::Message &w) { w.set_sticker("cst:{not json"); },
            [](const model::Message &m) {
                // A parse failure costs only the parsed form; the message and its raw sticker text
                // remain.
                EXPECT_TRUE(m.sticker);
                EXPECT_FALSE(m.customSticker);
            }},
        {"voice without url has neither path nor url, empty wave absent",
            [](wire::Message &w) { w.mutable_voice()->set_dur("0:07"); },
            [](const model::Message &m) {
                ASSERT_TRUE(m.voice);
                EXPECT_EQ(m.voice->dur, QStringLiteral("0:07"));
                // With no url there is nothing to join to the server address, so path stays absent
                // too and doesn't become the bare address.
                EXPECT_FALSE(m.voice->path);
                EXPECT_FALSE(m.voice->url);
                EXPECT_FALSE(m.voice->wave);
            }},
        {"relative voice url gets an absolute path",
            [](wire::Message &w) {
                w.mutable_voice()->set_url("/media/v.ogg");
                w.mutable_voice()->add_wave(0.25);
                w.mutable_voice()->add_wave(1.0);
            },
            [](const model::Message &m) {
                EXPECT_EQ(m.voice->url, QStringLiteral("/media/v.ogg"));
                // The expected path is built from the same base address, so the row holds
                // whichever server is configured. url keeps the relative form beside it.
                EXPECT_EQ(m.voice->path, util::serverHttpBase() + QStringLiteral("/media/v.ogg"));
                // 0.25 and 1.0 are exact in binary, so comparing with == is sound.
                EXPECT_EQ(m.voice->wave, (QList<double>{0.25, 1.0}));
            }},
        {"absolute circle url stays, empty shape is circle",
            [](wire::Message &w) { w.mutable_circle()->set_url("https://cdn.example/c.mp4"); },
            [](const model::Message &m) {
                ASSERT_TRUE(m.circle);
                // The url already has a scheme and host, so it becomes the path without the server
                // address in front.
                EXPECT_EQ(m.circle->path, QStringLiteral("https://cdn.example/c.mp4"));
                EXPECT_EQ(m.circle->shape, QStringLiteral("circle"));
            }},
        {"call with empty mode is audio",
            [](wire::Message &w) {
                w.mutable_call()->set_result("missed");
                // 8,589,934,592 has only zeros in its low 32 bits, so a narrowed duration would
                // come out as 0.
                w.mutable_call()->set_dur(1LL << 33);
            },
            [](const model::Message &m) {
                ASSERT_TRUE(m.call);
                EXPECT_EQ(m.call->mode, QStringLiteral("audio"));
                EXPECT_EQ(m.call->dur, 1LL << 33);
            }},
        {"forward with empty from id has no id", [](wire::Message &w) { w.mutable_forwarded()->set_from_name("Chan"); },
            [](const model::Message &m) {
                ASSERT_TRUE(m.forwarded);
                EXPECT_EQ(m.forwarded->fromName, QStringLiteral("Chan"));
                // from_id was never set and reads as "", which is turned into absent just as an
                // empty message id is.
                EXPECT_FALSE(m.forwarded->fromId);
            }},
        {"reactions keep order and start without reactors",
            [](wire::Message &w) {
                auto *a = w.add_reacts();
                a->set_e("👍");
                a->set_n(2);
                a->set_me(true);
                // The second reaction sets nothing but its emoji. It must stay behind the first,
                // as the indexes in the check expect.
                w.add_reacts()->set_e("🔥");
            },
            [](const model::Message &m) {
                ASSERT_EQ(m.reacts.size(), 2);
                EXPECT_EQ(m.reacts[0].e, QStringLiteral("👍"));
                EXPECT_TRUE(m.reacts[0].me);
                EXPECT_TRUE(m.reacts[0].who.isEmpty());
                EXPECT_EQ(m.reacts[1].e, QStringLiteral("🔥"));
            }},
        {"poll and system event",
            [](wire::Message &w) {
                auto *p = w.mutable_poll();
                p->set_question("Q?");
                p->set_closes_at(1LL << 41);
                auto *o = p->add_options();
                o->set_id("o1");
                o->add_voter_names("Ann");
                // Poll and system event travel in one message here, so mapping one part must not
                // shut out the other.
                w.mutable_system()->set_kind("join");
            },
            [](const model::Message &m) {
                ASSERT_TRUE(m.poll);
                EXPECT_EQ(m.poll->closesAt, 1LL << 41);
                // The size is asserted first because the next line indexes the list.
                ASSERT_EQ(m.poll->options.size(), 1);
                EXPECT_EQ(m.poll->options[0].voterNames, QStringList{QStringLiteral("Ann")});
                ASSERT_TRUE(m.system);
                EXPECT_EQ(m.system->kind, QStringLiteral("join"));
            }},
    };
    for (const Case &c : cases) {
        // The check lambdas don't print the row's name; this adds it to any failure until the end
        // of the iteration.
        SCOPED_TRACE(c.name);
        // A new message for each row, so parts set by one can't show up in the next.
        wire::Message w;
        c.set(w);
        c.check(messageFromWire(w));
    }
}

// A kind that was sent wins: "photo" stays a photo even when the name is clip.mp4. Without one it
// is worked out from name, type and url. Letter case doesn't matter, SVG counts as a file, and a
// url's extension is found before its query, so "/media/abc.webp?e=1&s=2" is a photo. If nothing
// fits, the kind is "file".
TEST(WireMapping, MediaKindIsInferredAndUrlKeptAsSent)
{
    struct Case
    {
        std::string kind, mime, name, url;
        QString expected;
        bool isImage;
    };
    const Case cases[] = {
        {"", "", "clip.mp4", "/media/x", QStringLiteral("video"), false},
        {"photo", "", "clip.mp4", "", QStringLiteral("photo"), true},
        {"", "image/png", "clip.MOV", "", QStringLiteral("video"), false}, // a video name beats an image type
        {"", "IMAGE/JPEG", "blob", "", QStringLiteral("photo"), true},
        {"", "image/svg+xml", "logo", "", QStringLiteral("file"), false},
        {"", "", "doc", "/media/abc.webp?e=1&s=2", QStringLiteral("photo"), true},
        {"audio", "", "song.mp3", "", QStringLiteral("audio"), false},
        {"", "", "notes.txt", "", QStringLiteral("file"), false},
    };
    for (const Case &c : cases) {
        wire::Message w;
        auto *item = w.add_media();
        item->set_kind(c.kind);
        item->set_mime(c.mime);
        item->set_name(c.name);
        item->set_url(c.url);
        item->set_size(5'000'000'000LL);
        // Taken by value: the mapped message is a temporary that dies at the end of this
        // statement, and a reference into its list would dangle.
        const model::MediaFile file = messageFromWire(w).media.at(0);
        EXPECT_EQ(file.kind, c.expected) << c.name;
        EXPECT_EQ(file.isImage, c.isImage) << c.name;
        EXPECT_EQ(file.url, QString::fromStdString(c.url)) << c.name;
        // An empty type on the wire becomes an absent one in the record.
        EXPECT_EQ(file.mime.has_value(), !c.mime.empty()) << c.name;
        EXPECT_EQ(file.size, 5'000'000'000LL);
        // Unlike voice and circle, a media item gets no path from its url.
        EXPECT_FALSE(file.path);
    }
}

TEST(WireMapping, GuildSnapshotKeepsOrderAndGivesEmptyLists)
{
    wire::GuildResponse bare;
    // Only the guild is filled, so all four lists must come out empty.
    bare.mutable_guild()->set_id("g1");
    const model::GuildSnapshot empty = snapshotFromWire(bare);
    EXPECT_EQ(empty.guild.id, QStringLiteral("g1"));
    EXPECT_TRUE(
        empty.categories.isEmpty() && empty.channels.isEmpty() && empty.roles.isEmpty() && empty.voiceStates.isEmpty());

    wire::GuildResponse full;
    full.mutable_guild()->set_i_am_owner(true);
    full.mutable_guild()->set_member_count(12);
    // The ids run backwards, so a mapping that sorted the channels would put "c1" first and fail
    // below.
    for (const char *id : {"c2", "c1"}) {
        auto *channel = full.add_channels();
        channel->set_id(id);
        channel->set_guild_id("g1");
        channel->set_parent_id("cat");
    }
    auto *role = full.add_roles();
    // Bit 45 lies beyond 32 bits; a narrowed mask would be 0.
    role->set_perms(1LL << 45);
    role->set_color("#ff0000");
    auto *voice = full.add_voice_states();
    voice->set_deafened(true);
    voice->set_muted(false);
    voice->set_user_id("u1");
    const model::GuildSnapshot snap = snapshotFromWire(full);
    ASSERT_EQ(snap.channels.size(), 2);
    EXPECT_EQ(snap.channels[0].id, QStringLiteral("c2"));
    EXPECT_EQ(snap.channels[1].guildId, QStringLiteral("g1"));
    EXPECT_EQ(snap.channels[1].parentId, QStringLiteral("cat"));
    EXPECT_TRUE(snap.guild.iAmOwner);
    EXPECT_EQ(snap.roles.at(0).perms, 1LL << 45);
    EXPECT_FALSE(snap.voiceStates.at(0).muted); // deafness is not muteness
    EXPECT_EQ(snap.voiceStates.at(0).userId, QStringLiteral("u1"));
}

TEST(WireMapping, SentPartsFillTheirWireFields)
{
    model::VoiceData voice; // no url, no wave
    // The record has no url, yet the field is written as "". has_url() tells that apart from a
    // field left unset, which would also read as empty.
    const wire::VoiceData v = voiceToWire(voice);
    EXPECT_TRUE(v.has_url());
    EXPECT_TRUE(v.url().empty());
    EXPECT_EQ(v.wave_size(), 0);

    model::PollData poll;
    poll.question = QStringLiteral("Где?");
    poll.closesAt = 1LL << 42;
    // closed, votes and me are filled in on purpose, to show that pollToWire leaves them out even
    // when the record has them.
    poll.closed = true;
    model::PollOption option;
    option.id = QStringLiteral("a");
    option.text = QStringLiteral("Тут");
    option.votes = 5;
    option.me = true;
    poll.options = {option};
    const wire::PollData p = pollToWire(poll);
    EXPECT_EQ(QString::fromStdString(p.question()), QStringLiteral("Где?"));
    EXPECT_EQ(p.closes_at(), 1LL << 42);
    EXPECT_FALSE(p.has_closed()); // the service decides that
    EXPECT_FALSE(p.has_total_voters());
    ASSERT_EQ(p.options_size(), 1);
    EXPECT_FALSE(p.options(0).has_votes());
    EXPECT_FALSE(p.options(0).has_me());

    model::MediaFile file;
    file.name = QStringLiteral("a.jpg");
    file.kind = QStringLiteral("photo");
    const wire::MediaItem m = mediaToWire(file);
    // As with voice, url and poster are sent as empty strings and not omitted.
    EXPECT_TRUE(m.has_url() && m.url().empty());
    EXPECT_TRUE(m.has_poster() && m.poster().empty());
    EXPECT_EQ(m.kind(), "photo");

    model::Activity activity;
    activity.kind = QStringLiteral("listening");
    activity.details = QStringLiteral("Album");
    activity.endsAt = 1LL << 41;
    // There and back again: if either direction lost the kind, the details or the end time, the
    // whole-record comparison would fail.
    const model::Activity back = activityFromWire(activityToWire(activity));
    EXPECT_EQ(back, activity);
}

// A leading U+FEFF is part of a text, not a byte-order mark: names and message texts keep it both ways.
TEST(WireMapping, TextsKeepALeadingByteOrderMark)
{
    // Built from the code unit because QString::fromUtf8 drops a leading U+FEFF, which would
    // remove the very thing under test.
    const QString bom = QChar(0xFEFF) + QStringLiteral("Ann");
    // The literal is split because a hex escape takes in every hex digit that follows, and the A
    // of "Ann" is one: "\xBFA" would be read as a single escape.
    const std::string bytes = "\xEF\xBB\xBF"
                              "Ann";
    EXPECT_EQ(wireText(bytes), bom);
    EXPECT_EQ(toWireText(bom), bytes);
    // A text of nothing but the mark has to give one character, not an empty string.
    EXPECT_EQ(wireText("\xEF\xBB\xBF"), QString(QChar(0xFEFF)));

    wire::Chat chat;
    chat.set_id("c");
    chat.set_name(bytes);
    chat.set_prev(bytes);
    EXPECT_EQ(chatFromWire(chat).name, bom);
    EXPECT_EQ(chatFromWire(chat).prev, bom);
    wire::Message message;
    message.set_id("m");
    message.set_text(bytes);
    message.set_sender(bytes);
    const model::Message mapped = messageFromWire(message);
    EXPECT_EQ(mapped.text, bom);
    EXPECT_EQ(mapped.sender, bom);
    // Writing the record to JSON is a further conversion to UTF-8 and has to return the same
    // bytes.
    EXPECT_EQ(messageFromWire(message).toJson()["text"].get<std::string>(), bytes);
}

// Texts and custom stickers nested 20,000 levels deep, as a peer may send them on the stream or in a
// history page: mapped without a crash, the sticker refused, the record still written and read back.
TEST(WireMapping, DeeplyNestedTextsAndStickersMapWithoutACrash)
{
    // 20,000 brackets on each side of a zero, 40,001 characters in all. It is well-formed JSON, so
    // a parser that calls itself for each level would go all the way down and could run out of
    // stack.
    const std::string deepArray = std::string(20000, '[') + "0" + std::string(20000, ']');
    std::string deepObject;
    for (int i = 0; i < 20000; ++i)
        deepObject += "{\"a\":";
    // Closes every level opened in the loop, so the object is well-formed as well.
    deepObject += "0" + std::string(20000, '}');
    wire::Message message;
    message.set_id("m");
    message.set_text(deepArray);
    message.set_sticker("cst:" + deepObject);
    const model::Message mapped = messageFromWire(message);
    // The text is plain ASCII, so its length in bytes equals its length in UTF-16 units.
    EXPECT_EQ(mapped.text->size(), qsizetype(deepArray.size()));
    EXPECT_FALSE(mapped.customSticker);
    // Writing and reading the record are further places where nested text could be taken for
    // structure. It has to stay one plain string.
    const auto back = model::Message::fromJson(mapped.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, mapped.text);
    EXPECT_FALSE(back->customSticker);
}
