// Forwarding on the local service: every kind of message arrives at the other account whole (photo, album,
// GIF, poll, attachment card, voice and round notes beside text and sticker), and hiding captions takes the
// text off media only.
#include "LocalServiceFixture.h"

#include "gen/Wire.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <map>

namespace {

// The originals all go to this group, so the direct chat below receives nothing from the test but
// forwarded copies.
const std::string kGroup = "g4"; // Anna, Boris and Vera
const std::string kAnnaBoris = "dm_u1_u2";

template <typename T> T await(QCoro::Task<T> task)
{
    // Runs the Qt event loop until the task is done, so the calls below read as plain blocking
    // ones.
    return QCoro::waitFor(std::move(task));
}

wire::SendRequest sendTo(const std::string &text)
{
    wire::SendRequest r;
    r.set_chat_id(kGroup);
    r.set_text(text);
    return r;
}

// The mime type follows from the kind: "video" gives video/mp4, and any other kind is sent as
// image/jpeg. The size is the same for each item.
wire::MediaItem item(const std::string &url, const std::string &kind)
{
    wire::MediaItem m;
    m.set_url(url);
    m.set_kind(kind);
    m.set_mime(kind == "video" ? "video/mp4" : "image/jpeg");
    m.set_w(640);
    m.set_h(360);
    return m;
}

// Sends one message of each kind to the group, forwards them all twice in single requests, first
// with captions and then without, and compares what Boris reads with the requests that made the
// originals. Expected values come from those requests, so a new kind needs an entry in the map
// and, if it has a part of its own, a comparison at the end.
TEST(ForwardService, EveryPartArrivesAndHiddenCaptionsLeaveOnlyMediaBare)
{
    QTemporaryDir data;
    localtest::ServiceProcess process(data.path());
    ASSERT_TRUE(process.start()) << process.lines().join(u'\n').toStdString();
    auto anna = localtest::signIn(process, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
    auto boris = localtest::signIn(process, QStringLiteral("boris@zelmor.local"), QStringLiteral("boris-local-2"));
    ASSERT_TRUE(anna && boris);
    const auto raw = localtest::rawClients(process, anna->token);

    // Messages without a text (poll, voice, round) have a made-up label as key. The map sorts its
    // keys, so the order of sending and forwarding is album, card, gif, photo, plain text, poll,
    // round, voice, whatever the order of the lines below.
    std::map<std::string, wire::SendRequest> sent; // by the text each carries
    auto photo = sendTo("photo caption");
    photo.set_photo(true);
    *photo.add_media() = item("/media/p1.jpg", "image");
    sent["photo caption"] = photo;
    auto album = sendTo("album caption");
    *album.add_media() = item("/media/a1.jpg", "image");
    *album.add_media() = item("/media/a2.mp4", "video");
    sent["album caption"] = album;
    auto gif = sendTo("gif caption");
    gif.mutable_gif()->set_id("g-42");
    gif.mutable_gif()->set_url("https://media.example/g42.mp4");
    gif.mutable_gif()->set_width(320);
    sent["gif caption"] = gif;
    // The text stays empty here, as for voice and round, so the text comparison expects an empty
    // string in both passes.
    auto poll = sendTo("");
    poll.mutable_poll()->set_question("Куда идём?");
    for (const char *option : {"Кино", "Парк"})
        poll.mutable_poll()->add_options()->set_text(option);
    sent["poll"] = poll;
    auto card = sendTo("card caption");
    card.mutable_attach()->set_kind("file");
    card.mutable_attach()->set_title("report.pdf");
    card.mutable_attach()->set_sub("1 МБ");
    sent["card caption"] = card;
    auto voice = sendTo("");
    voice.mutable_voice()->set_url("/media/v1.m4a");
    voice.mutable_voice()->set_dur("0:07");
    voice.mutable_voice()->add_wave(0.25);
    voice.mutable_voice()->add_wave(0.75);
    sent["voice"] = voice;
    auto round = sendTo("");
    round.mutable_circle()->set_url("/media/c1.mp4");
    round.mutable_circle()->set_dur("0:12");
    round.mutable_circle()->set_shape("heart");
    sent["round"] = round;
    sent["plain text"] = sendTo("plain text");

    // Filled with the same keys as the requests, so walking either map visits the messages in the
    // same order. The comparison loop depends on that.
    std::map<std::string, std::string> idOf;
    for (const auto &[key, request] : sent) {
        const auto reply = await(raw.chat->sendMessage(request));
        ASSERT_TRUE(reply.ok()) << key << ": " << reply.status.error_message();
        idOf[key] = reply.value.id();
    }

    // One request carries all the ids, added in key order, so a single call has to copy every kind
    // at once.
    const auto forward = [&](bool hideCaptions) {
        wire::ForwardRequest f;
        f.set_from_chat_id(kGroup);
        f.add_to_chat_ids(kAnnaBoris);
        f.set_hide_captions(hideCaptions);
        for (const auto &[key, id] : idOf)
            f.add_message_ids(id);
        return await(raw.chat->forwardMessages(f)).ok();
    };
    // Boris's newest messages of her chat with Anna, as many as were forwarded.
    const auto borisSees = [&] {
        // The limit is the number of originals, eight here. On the second pass the chat already
        // holds eight copies from the first, and the limit keeps those older ones out of the page.
        wire::HistoryRequest h;
        h.set_chat_id(kAnnaBoris);
        h.set_limit(int(idOf.size()));
        const auto page = await(localtest::rawClients(process, boris->token).chat->getHistory(h));
        // An ASSERT cannot stand here, since it returns nothing and this lambda returns a vector.
        // A failed read ends up as a wrong size at the caller's ASSERT.
        EXPECT_TRUE(page.ok());
        return std::vector<wire::Message>(page.value.messages().begin(), page.value.messages().end());
    };

    // Both passes forward the same originals, so the second also shows that hiding captions in a
    // copy does not depend on the first forward.
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "captions hidden" : "captions kept");
        ASSERT_TRUE(forward(hide));
        const std::vector<wire::Message> copies = borisSees();
        // Has to stop the test when sizes differ: the loop below advances an iterator over the
        // copies once per request and would run past the end of a shorter list.
        ASSERT_EQ(copies.size(), sent.size());
        // The copies come in the order of the ids, which is the map's order of keys.
        auto copy = copies.begin();
        for (const auto &[key, request] : sent) {
            SCOPED_TRACE(key);
            const wire::Message &m = *copy++;
            EXPECT_TRUE(m.has_forwarded());
            // Is false for the plain text message alone. With captions hidden, "photo caption" is
            // expected to arrive as an empty text, while "plain text" still arrives as it was
            // sent.
            const bool media = request.media_size() > 0 || request.has_gif() || request.has_poll()
                || request.has_attach() || request.has_voice() || request.has_circle();
            EXPECT_EQ(m.text(), hide && media ? std::string() : request.text());
            EXPECT_EQ(m.photo(), request.photo());
            // Stops the test on a difference, because the loop after it indexes both lists with
            // the same i.
            ASSERT_EQ(m.media_size(), request.media_size());
            for (int i = 0; i < m.media_size(); ++i) {
                EXPECT_EQ(m.media(i).url(), request.media(i).url());
                EXPECT_EQ(m.media(i).kind(), request.media(i).kind());
            }
            // Reading a part that is not set gives its empty default, so these lines need no
            // condition. They also catch a part turning up on a message that was sent without it.
            EXPECT_EQ(m.gif().id(), request.gif().id());
            EXPECT_EQ(m.gif().url(), request.gif().url());
            EXPECT_EQ(m.has_poll(), request.has_poll());
            EXPECT_EQ(m.poll().question(), request.poll().question());
            EXPECT_EQ(m.poll().options_size(), request.poll().options_size());
            EXPECT_EQ(m.attach().title(), request.attach().title());
            EXPECT_EQ(m.has_voice(), request.has_voice());
            EXPECT_EQ(m.voice().url(), request.voice().url());
            EXPECT_EQ(m.voice().dur(), request.voice().dur());
            EXPECT_EQ(m.voice().wave_size(), request.voice().wave_size());
            EXPECT_EQ(m.has_circle(), request.has_circle());
            EXPECT_EQ(m.circle().url(), request.circle().url());
            EXPECT_EQ(m.circle().shape(), request.circle().shape());
        }
    }
}

} // namespace
