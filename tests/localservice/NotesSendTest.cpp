// Voice and round notes through the local service: stored with their upload, shown to the other side and in
// the chat list, kept over a restart; a note that does not name an upload is refused.
#include "LocalServiceFixture.h"

#include "storage/DeviceInstall.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// All sends and history reads below go to this one direct chat, so the notes a test sends sit next
// to each other at the end of its history.
const QString kAnnaBoris = QStringLiteral("dm_u1_u2");

// Google Test builds this fixture anew for each test, so each one has its own data folder, service
// process and signed-in session, and a test may stop or restart the service without touching
// another.
class NotesSend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storage::DeviceInstall::resetForTesting();
        // A fatal failure in SetUp keeps the test body from running, so the tests use anna without
        // checking it first.
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
        anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
        ASSERT_TRUE(anna);
    }

    // The text is a null string, so the parts are the whole content of the message. waitFor blocks
    // until the coroutine is done, and a caller that passes a named object keeps its own copy of
    // the parts.
    services::Result<model::Message> send(services::SendParts parts)
    {
        return QCoro::waitFor(anna->client->chats().sendText(kAnnaBoris, QString(), std::move(parts)));
    }

    // The order of these members matters: service takes its path from dir, and destruction runs
    // backwards, so the session goes first, then the process, and the folder last.
    QTemporaryDir dir;
    localtest::ServiceProcess service{dir.path()};
    std::unique_ptr<localtest::Session> anna;
};

TEST_F(NotesSend, NotesAreStoredShownAndKept)
{
    services::SendParts voiceParts;
    model::VoiceData voice;
    voice.url = QStringLiteral("/media/u1/note.m4a");
    voice.dur = QStringLiteral("0:03");
    // The third level is above 1.0, so the answer must differ from the input in that place and
    // nowhere else.
    voice.wave = QList<double>{0.2, 0.9, 1.5};
    voiceParts.voice = voice;
    const auto sentVoice = send(voiceParts);
    ASSERT_TRUE(sentVoice.ok()) << sentVoice.message.toStdString();
    ASSERT_TRUE(sentVoice.value->voice);
    EXPECT_EQ(sentVoice.value->voice->url, voice.url);
    EXPECT_EQ(sentVoice.value->voice->dur, QStringLiteral("0:03"));
    EXPECT_EQ(sentVoice.value->voice->wave, (QList<double>{0.2, 0.9, 1.0})); // clamped to full scale

    services::SendParts circleParts;
    model::CircleVideo circle;
    circle.url = QStringLiteral("/media/u1/round.mp4");
    circle.dur = QStringLiteral("0:02");
    circle.shape = QStringLiteral("square");
    circleParts.circle = circle;
    const auto sentCircle = send(circleParts);
    ASSERT_TRUE(sentCircle.ok());
    ASSERT_TRUE(sentCircle.value->circle);
    EXPECT_EQ(sentCircle.value->circle->shape, QStringLiteral("square"));

    const auto chats = anna->chats();
    const auto it = std::find_if(chats.begin(), chats.end(), [](const model::Chat &c) { return c.id == kAnnaBoris; });
    ASSERT_NE(it, chats.end());
    // The chat list previews the newest message, so this holds because the round note was sent
    // after the voice note.
    EXPECT_EQ(it->prev, QStringLiteral("Ты: Видеосообщение")) << "the sender's own line";

    // A restart reads them back from the store.
    service.stop();
    ASSERT_TRUE(service.start({})); // same data folder, no seeding
    anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
    ASSERT_TRUE(anna);
    const auto page = anna->history(kAnnaBoris);
    // Guards both back() and the size() - 2 index below. The page runs oldest to newest: the round
    // note is last and the voice note just before it.
    ASSERT_GE(page.messages.size(), 2);
    const model::Message &last = page.messages.back();
    ASSERT_TRUE(last.circle);
    EXPECT_EQ(last.circle->url, circle.url);
    const model::Message &before = page.messages[page.messages.size() - 2];
    ASSERT_TRUE(before.voice);
    EXPECT_EQ(before.voice->wave.value_or(QList<double>()).size(), 3);
}

TEST_F(NotesSend, NotesNotNamingAnUploadAreRefused)
{
    // The third path begins with /media/ but climbs out of it, so a check of the prefix alone
    // would let it through.
    for (const char *url : {"https://elsewhere.example/x.m4a", "/etc/passwd", "/media/../secret", ""}) {
        services::SendParts parts;
        model::VoiceData voice;
        voice.url = QString::fromLatin1(url);
        parts.voice = voice;
        const auto result = send(parts);
        EXPECT_FALSE(result.ok()) << url;
        // The status is compared too, so a send that failed for another reason, such as a lost
        // connection, does not pass as a refusal.
        EXPECT_EQ(result.status, services::Status::InvalidInput) << url;
    }
    services::SendParts both;
    model::VoiceData voice;
    voice.url = QStringLiteral("/media/a.m4a");
    model::CircleVideo circle;
    circle.url = QStringLiteral("/media/b.mp4");
    both.voice = voice;
    both.circle = circle;
    EXPECT_FALSE(send(both).ok());
    // A refused send must leave nothing behind. This counts on the seeded chat holding no voice or
    // round note of its own.
    const auto page = anna->history(kAnnaBoris);
    for (const auto &m : page.messages)
        EXPECT_FALSE(m.voice || m.circle);
}

} // namespace
