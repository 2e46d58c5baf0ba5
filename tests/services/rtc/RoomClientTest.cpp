// The room client over the real stack (webrtcbin, the signalling WebSocket) against the local room
// service: two rooms in one process exchange a test tone and a test pattern.
#include "services/rtc/RoomClient.h"
#include "services/rtc/RtcTesting.h"
#include "support/LocalRoomService.h"
#include "support/SpinUntil.h"
#include "support/Wait.h"
#include "support/XvfbDisplay.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace {

using testsupport::LocalRoomService;

// What B hears, per remote track: the samples the audio tap hands over.
class HeardAudio
{
public:
    // The audio tap is one for the whole process, so a second HeardAudio would take it from the
    // first. The tests declare theirs before the rooms, so it is destroyed after them and stays in
    // place for as long as they can play.
    HeardAudio()
    {
        // The callback holds this, so the object must stay where it is until the destructor
        // replaces the tap with an empty one; the mutex member already rules out copying and
        // moving. The lock lets the tap run on a thread other than the test's.
        rtc::setAudioTap([this](const QString &sid, const int16_t *samples, int count) {
            std::lock_guard lock(m_mutex);
            auto &buffer = m_samples[sid];
            buffer.insert(buffer.end(), samples, samples + count);
        });
    }
    ~HeardAudio() { rtc::setAudioTap({}); }

    // A sid that has not been heard yet gives 0, and operator[] leaves an empty buffer behind for
    // it. The tests poll this against the 48 kHz rate: 48000 samples are one second.
    size_t count(const QString &sid)
    {
        std::lock_guard lock(m_mutex);
        return m_samples[sid].size();
    }
    void clear(const QString &sid)
    {
        std::lock_guard lock(m_mutex);
        m_samples[sid].clear();
    }
    // Hands out a copy, so the caller can run the slow tone analysis without holding the lock
    // against the tap.
    std::vector<int16_t> samples(const QString &sid)
    {
        std::lock_guard lock(m_mutex);
        return m_samples[sid];
    }

private:
    std::mutex m_mutex;
    // Keyed by the track's sid as the tap reports it. A buffer grows until clear() empties it, so
    // a test that measures a certain stretch has to clear first.
    std::map<QString, std::vector<int16_t>> m_samples;
};

// Strength of one frequency in the signal (Goertzel), normalised to a full-scale sine's amplitude.
double toneAmplitude(const std::vector<int16_t> &samples, double frequency, int rate = 48000)
{
    // Without samples the division by their number at the end would be by zero. As a result
    // "nothing arrived" counts as silence in the checks that ask for a low amplitude.
    if (samples.empty())
        return 0;
    // The phase step per sample: 440 Hz at 48000 samples a second gives about 0.0576 radians.
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (int16_t sample : samples) {
        // The filter's recurrence: s1 and s2 are the two previous outputs, and the sample is
        // scaled so that full scale is 1. The shift below must store s1 in s2 before s1 is
        // overwritten.
        const double s0 = sample / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude of that frequency over the whole buffer. A sine of amplitude A over N
    // samples has a magnitude of about A * N / 2, hence the factor 2 / N below: 0.3 over 48000
    // samples gives 7200, and 2 * 7200 / 48000 is 0.3 again. The clamp keeps a tiny negative
    // rounding error out of the square root.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / double(samples.size());
}

// The frequency with the strongest response between 100 and 2000 Hz, in 10 Hz steps.
double dominantFrequency(const std::vector<int16_t> &samples)
{
    double best = 0;
    // Starts below any possible amplitude, so the first frequency is taken even for silence; an
    // empty buffer therefore gives 100, not 0. On a tie the lower frequency stays, since the
    // comparison is strict.
    double bestAmplitude = -1;
    // That is 191 passes over the buffer, one for each step, so call it on a second or so of sound
    // and not inside a polling condition.
    for (double f = 100; f <= 2000; f += 10) {
        const double amplitude = toneAmplitude(samples, f);
        if (amplitude > bestAmplitude) {
            bestAmplitude = amplitude;
            best = f;
        }
    }
    return best;
}

// The fixture behind most of these tests. The stack is checked once for the suite, while each test
// gets its own fixture object and with it its own freshly started room service. The helpers look
// participants up by identity, because a Participant pointer does not outlast a reconnection.
class RoomClientTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The test-source switch applies to the whole
    // process, so a test that turns it off has to turn it on again for those that follow. The
    // checks stop at the first reason found, and an empty s_skip means that the tests can run.
    static void SetUpTestSuite()
    {
        rtc::useTestSources(true);
        if (!rtc::realStackAvailable())
            s_skip = QStringLiteral("the room client was built without its protocol package (run scripts/setup.sh)");
        else if (!rtc::initialize())
            s_skip = QStringLiteral("GStreamer's WebRTC elements are missing (run scripts/setup.sh)");
        else
            s_skip = LocalRoomService::unavailableReason();
    }

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, and the test body is then not run, so no service is
        // started without a usable stack. A service that is available but fails to start is a
        // failure and not a skip.
        if (!s_skip.isEmpty())
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();
    }

    // Creates a room and connects it under a token for that identity. A failed connection is
    // recorded with EXPECT, since ASSERT cannot be used in a function that returns a value; the
    // room comes back all the same, so a test that depends on the connection checks connected()
    // itself.
    std::unique_ptr<rtc::Room> joined(const QString &identity, const QString &room = QStringLiteral("call-1"))
    {
        auto created = rtc::createRoom(rtc::RoomOptions{});
        const rtc::Outcome outcome = wait(created->connect(m_service.url(), m_service.token(identity, room)));
        EXPECT_TRUE(outcome.ok()) << outcome.message.toStdString();
        return created;
    }

    // Null while the identity is not in the room. Another side's arrival takes a moment to show,
    // so callers poll this inside spinUntil, and they look again after a reconnection rather than
    // keep the pointer.
    static rtc::Participant *remote(rtc::Room &room, const QString &identity)
    {
        for (rtc::Participant *participant : room.remoteParticipants())
            if (participant->identity() == identity)
                return participant;
        return nullptr;
    }

    // Null both when the participant is absent and when they have published no audio yet, so one
    // condition covers waiting for either.
    static rtc::TrackPublication *remoteAudio(rtc::Room &room, const QString &identity)
    {
        rtc::Participant *participant = remote(room, identity);
        if (!participant || participant->audioPublications().isEmpty())
            return nullptr;
        return participant->audioPublications().first();
    }

    // The call service's administration call for one participant of a room: the HTTP status.
    int administer(const QString &method, const QString &room, const QString &identity, QString token = {})
    {
        // Left out, the token is an administrator's for the same room. The refusal checks pass one
        // explicitly, such as an administrator's token for another room.
        if (token.isEmpty())
            token = m_service.adminToken(room);
        QNetworkAccessManager network;
        QNetworkRequest request{QUrl(m_service.adminUrl(method))};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        const QJsonObject body{{QStringLiteral("room"), room}, {QStringLiteral("identity"), identity}};
        QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        // The reply finishes through the event loop, so the loop must turn here. After five
        // seconds without an answer the status attribute is unset and toInt() gives 0, which
        // matches none of the statuses the tests expect.
        spinUntil([&] { return reply->isFinished(); }, 5000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The reply is a child of the manager, which is a local of this function; deleting it here
        // ends it before the manager goes.
        delete reply;
        return status;
    }

    // Whether the participant stays silent at `room` for the whole of `ms`: not speaking and its sound quiet.
    static bool staysSilent(rtc::Room &room, HeardAudio &heard, const QString &identity, int ms)
    {
        // Someone who is not in the room does not count as silent, so a participant who dropped
        // out fails the check instead of passing it.
        rtc::Participant *p = remote(room, identity);
        if (!p)
            return false;
        const QString sid = p->audioPublications().isEmpty() ? QString() : p->audioPublications().first()->sid();
        // A condition that is never true makes spinUntil a plain pause that still handles events.
        // The sound that arrives during it is then thrown away by the clear() below.
        spinUntil([] { return false; }, 300); // what was on its way when it went quiet
        heard.clear(sid);
        // Returns as soon as the participant is seen speaking, so a failure ends early, while
        // silence is watched for the full time. The sound is judged apart from the flag: 0.01 is a
        // thirtieth of the level the test tone is sent at.
        const bool spoke = spinUntil([&] { return p->isSpeaking(); }, ms);
        return !spoke && toneAmplitude(heard.samples(sid), 440) < 0.01;
    }

    // Why the suite cannot run, set once in SetUpTestSuite and read before each test; empty when
    // nothing is in the way.
    inline static QString s_skip;
    LocalRoomService m_service;
};

TEST_F(RoomClientTest, ToneReachesTheOtherSideAndMutingStopsIt)
{
    HeardAudio heard;
    auto anna = joined(QStringLiteral("anna"));
    auto boris = joined(QStringLiteral("boris"));
    ASSERT_TRUE(anna->connected() && boris->connected());
    EXPECT_EQ(anna->name(), QStringLiteral("call-1"));
    // Each side has to see the other before the test goes on, since joined() returns when the own
    // connection stands and says nothing about what the other room has been told.
    ASSERT_TRUE(spinUntil([&] { return remote(*boris, QStringLiteral("anna")) != nullptr; }, 5000));
    ASSERT_TRUE(spinUntil([&] { return remote(*anna, QStringLiteral("boris")) != nullptr; }, 5000));

    std::vector<rtc::Track *> subscribed;
    // Connected before the microphone goes on, so the subscription cannot come and go unnoticed.
    // With boris as the context object the connection ends together with his room.
    QObject::connect(boris.get(), &rtc::Room::trackSubscribed, boris.get(),
        [&](rtc::Track *track, rtc::TrackPublication *, rtc::Participant *) { subscribed.push_back(track); });
    const rtc::Outcome published = wait(anna->localParticipant()->setMicrophoneEnabled(true, {}));
    ASSERT_TRUE(published.ok()) << published.message.toStdString();
    ASSERT_EQ(anna->localParticipant()->audioPublications().size(), 1);

    ASSERT_TRUE(spinUntil([&] { return !subscribed.empty(); }, 10000)) << "no remote audio track";
    rtc::TrackPublication *publication = remoteAudio(*boris, QStringLiteral("anna"));
    ASSERT_NE(publication, nullptr);
    EXPECT_EQ(publication->source(), rtc::TrackSource::Microphone);
    const QString sid = publication->sid();
    // A first second that only shows that sound flows. It is thrown away below, so the start of
    // the stream does not lower the measured level.
    ASSERT_TRUE(spinUntil([&] { return heard.count(sid) >= 48000; }, 10000)) << "no sound heard";

    // A second of what Boris plays: the 440 Hz tone, at about the level it was sent (0.3 of full scale).
    heard.clear(sid);
    ASSERT_TRUE(spinUntil([&] { return heard.count(sid) >= 48000; }, 5000));
    const auto tone = heard.samples(sid);
    // The search runs in steps of 10 Hz, so the tolerance accepts the neighbouring steps 430 and
    // 450. The bounds on the level that follow are half and one and a half times the 0.3 that was
    // sent.
    EXPECT_NEAR(dominantFrequency(tone), 440, 10);
    EXPECT_GT(toneAmplitude(tone, 440), 0.15);
    EXPECT_LT(toneAmplitude(tone, 440), 0.45);

    // The service says Anna speaks, and how her connection is.
    rtc::Participant *annaSeen = remote(*boris, QStringLiteral("anna"));
    ASSERT_TRUE(spinUntil([&] { return annaSeen->isSpeaking(); }, 5000));
    EXPECT_TRUE(boris->activeSpeakers().contains(annaSeen));
    EXPECT_TRUE(spinUntil([&] { return annaSeen->connectionQuality() == rtc::ConnectionQuality::Excellent; }, 5000));

    // Half the volume plays at half the level.
    ASSERT_NE(publication->track(), nullptr);
    ASSERT_TRUE(publication->track()->setVolume(0.5).ok());
    // Gives sound already on its way at the old volume time to pass before the buffer is cleared;
    // otherwise it would lift the average of the half second measured next.
    QThread::msleep(300);
    heard.clear(sid);
    ASSERT_TRUE(spinUntil([&] { return heard.count(sid) >= 24000; }, 5000));
    // Compared with the level measured before, not with a fixed one, so a deviation of the whole
    // chain cancels out: 0.15 against 0.3 gives 0.5, and 0.4 to 0.6 passes.
    EXPECT_NEAR(toneAmplitude(heard.samples(sid), 440) / toneAmplitude(tone, 440), 0.5, 0.1);

    // Muted: the publication says so and the tone stops.
    bool mutedSeen = false;
    // Compares the sid, so the mute of some other track would not be taken for this one. The
    // lambda reads locals of the test by reference, so they have to outlive the events it handles.
    QObject::connect(boris.get(), &rtc::Room::trackMuted, boris.get(),
        [&](rtc::TrackPublication *p, rtc::Participant *) { mutedSeen = p->sid() == sid; });
    ASSERT_TRUE(wait(anna->localParticipant()->setMicrophoneEnabled(false, {})).ok());
    ASSERT_TRUE(spinUntil([&] { return mutedSeen; }, 5000));
    EXPECT_TRUE(publication->muted());
    QThread::msleep(500);
    spinUntil([] { return false; }, 300);
    heard.clear(sid);
    // Listens for a whole second after the pause and the clear. Quiet samples and no samples at
    // all both pass, since an empty buffer has amplitude 0.
    spinUntil([] { return false; }, 1000);
    EXPECT_LT(toneAmplitude(heard.samples(sid), 440), 0.01) << "the tone still plays while muted";

    // Unmuted: it plays again.
    ASSERT_TRUE(wait(anna->localParticipant()->setMicrophoneEnabled(true, {})).ok());
    heard.clear(sid);
    // The buffer may begin with silence from before the unmute, and the volume set above is still
    // a half, so the limit is well below the 0.15 expected of a full buffer. Both conditions are
    // looked at again as the buffer grows, and the tone's share of it rises.
    ASSERT_TRUE(
        spinUntil([&] { return heard.count(sid) >= 24000 && toneAmplitude(heard.samples(sid), 440) > 0.05; }, 5000));

    // Anna leaves: Boris sees her go.
    bool gone = false;
    // Must be connected before Anna disconnects; the identity check keeps the flag tied to her.
    QObject::connect(boris.get(), &rtc::Room::participantDisconnected, boris.get(),
        [&](rtc::Participant *p) { gone = p->identity() == QStringLiteral("anna"); });
    wait(anna->disconnect());
    EXPECT_FALSE(anna->connected());
    ASSERT_TRUE(spinUntil([&] { return gone; }, 5000));
    EXPECT_TRUE(boris->remoteParticipants().isEmpty());
    wait(boris->disconnect());
}

TEST_F(RoomClientTest, TheServiceMutesAMicrophoneAndNoneOfItsSoundReachesTheRoom)
{
    HeardAudio heard;
    auto anna = joined(QStringLiteral("anna"));
    auto boris = joined(QStringLiteral("boris"));
    ASSERT_TRUE(wait(anna->localParticipant()->setMicrophoneEnabled(true, {})).ok());
    rtc::Participant *annaSeen = nullptr;
    // The condition also stores the participant it found, so annaSeen is set once the wait
    // succeeds and is used through the rest of the test.
    ASSERT_TRUE(spinUntil(
        [&] {
            annaSeen = remote(*boris, QStringLiteral("anna"));
            return annaSeen && annaSeen->isSpeaking();
        },
        10000));
    // Counts the mutes that Anna's own room reports for Anna herself. It is connected after the
    // microphone went on, so just the service's mute should show in it.
    int localMutes = 0;
    QObject::connect(anna.get(), &rtc::Room::trackMuted, anna.get(),
        [&](rtc::TrackPublication *, rtc::Participant *p) { localMutes += p->isLocal() ? 1 : 0; });

    // A participant's own token, an administrator's of another room, and someone not in the room are refused.
    const QString mute = QStringLiteral("MutePublishedTrack");
    const QString room = QStringLiteral("call-1");
    // Calls that must be refused run before the one that succeeds, and the check after them shows
    // that they changed nothing. The first two fail on the token with 401; the third has a token
    // that is good for the room and fails on the person, hence 404.
    EXPECT_EQ(administer(mute, room, QStringLiteral("anna"), m_service.token(QStringLiteral("boris"), room)), 401);
    EXPECT_EQ(administer(mute, room, QStringLiteral("anna"), m_service.adminToken(QStringLiteral("call-2"))), 401);
    EXPECT_EQ(administer(mute, room, QStringLiteral("vera")), 404);
    EXPECT_FALSE(anna->localParticipant()->audioPublications().first()->muted());

    ASSERT_EQ(administer(QStringLiteral("MutePublishedTrack"), QStringLiteral("call-1"), QStringLiteral("anna")), 200);
    // Anna's own microphone is off, and she is told through the room's mute event.
    ASSERT_TRUE(spinUntil([&] { return anna->localParticipant()->audioPublications().first()->muted(); }, 5000));
    // Exactly one event for one mute: a second would mean that the client reported its own
    // reaction to the service's request as well.
    EXPECT_EQ(localMutes, 1);
    ASSERT_TRUE(spinUntil([&] { return annaSeen->audioPublications().first()->muted(); }, 5000));
    // The speaking state ends a moment after the mute, so it is waited for before staysSilent,
    // which fails on the first sight of speaking.
    EXPECT_TRUE(spinUntil([&] { return !annaSeen->isSpeaking(); }, 3000));
    EXPECT_TRUE(staysSilent(*boris, heard, QStringLiteral("anna"), 1500)) << "Anna is still heard after the mute";

    // She may turn it on again herself.
    ASSERT_TRUE(wait(anna->localParticipant()->setMicrophoneEnabled(true, {})).ok());
    EXPECT_TRUE(
        spinUntil([&] { return annaSeen->isSpeaking() && !annaSeen->audioPublications().first()->muted(); }, 5000));
    wait(anna->disconnect());
    wait(boris->disconnect());
}

TEST_F(RoomClientTest, WishesThatMeetAPublishOnItsWayMakeOneMicrophone)
{
    HeardAudio heard;
    auto boris = joined(QStringLiteral("boris"));
    const struct
    {
        const char *name;
        bool second; // the wish that comes while the first publish is on its way
    } cases[] = {{"on again", true}, {"off", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto anna = joined(QStringLiteral("anna"));
        rtc::LocalParticipant *local = anna->localParticipant();
        // The task is kept and not awaited. A QCoro task starts at the call and runs to its first
        // suspension, so the publish is under way when the second wish is made on the next line.
        QCoro::Task<rtc::Outcome> first = local->setMicrophoneEnabled(true, {});
        const rtc::Outcome second = wait(local->setMicrophoneEnabled(c.second, {}));
        EXPECT_TRUE(second.ok()) << second.message.toStdString();
        // The first wish must succeed too, even though a newer one overtook it. A task can be
        // moved but not copied, hence the std::move.
        EXPECT_TRUE(wait(std::move(first)).ok());
        ASSERT_EQ(local->audioPublications().size(), 1);
        // The later wish decides. For "off" second is false, so the one publication is expected
        // muted: the microphone is not unpublished, only silenced.
        EXPECT_EQ(local->audioPublications().first()->muted(), !c.second);
        rtc::TrackPublication *seen = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                seen = remoteAudio(*boris, QStringLiteral("anna"));
                return seen && seen->muted() == !c.second;
            },
            5000));
        // One on the far side as well; two publishes that crossed would show here as a second
        // track.
        EXPECT_EQ(remote(*boris, QStringLiteral("anna"))->audioPublications().size(), 1);
        if (!c.second) {
            EXPECT_TRUE(staysSilent(*boris, heard, QStringLiteral("anna"), 1500));
        }
        wait(anna->disconnect());
        // The next case joins under the same identity, so Boris must first see this Anna go.
        // Otherwise the lookups of the next round could find the old participant and her old
        // publication.
        ASSERT_TRUE(spinUntil([&] { return remote(*boris, QStringLiteral("anna")) == nullptr; }, 5000));
    }
    wait(boris->disconnect());
}

TEST_F(RoomClientTest, AMutedMicrophoneComesBackMutedAfterTheServiceRestarts)
{
    HeardAudio heard;
    auto anna = joined(QStringLiteral("anna"));
    auto boris = joined(QStringLiteral("boris"));
    ASSERT_TRUE(wait(anna->localParticipant()->setMicrophoneEnabled(true, {})).ok());
    ASSERT_TRUE(wait(anna->localParticipant()->setMicrophoneEnabled(false, {})).ok());
    int reconnected = 0;
    QObject::connect(anna.get(), &rtc::Room::reconnected, anna.get(), [&] { ++reconnected; });
    m_service.kill();
    // The service is started again only after Anna has noticed the drop, so the test goes through
    // a real reconnection and not through a gap too short to be seen.
    ASSERT_TRUE(spinUntil([&] { return !anna->connected(); }, 10000));
    ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();
    // Needs both halves: Anna's own room is back, and Boris, who lost the service as well, has her
    // audio publication again.
    ASSERT_TRUE(spinUntil([&] { return reconnected == 1 && remoteAudio(*boris, QStringLiteral("anna")); }, 20000));
    ASSERT_TRUE(spinUntil([&] { return anna->localParticipant()->audioPublications().size() == 1; }, 5000));
    EXPECT_TRUE(anna->localParticipant()->audioPublications().first()->muted());
    EXPECT_TRUE(spinUntil([&] { return remoteAudio(*boris, QStringLiteral("anna"))->muted(); }, 5000));
    EXPECT_TRUE(staysSilent(*boris, heard, QStringLiteral("anna"), 1500)) << "the microphone came back live";

    // Turned on while the room is away, it comes back live.
    m_service.kill();
    ASSERT_TRUE(spinUntil([&] { return !anna->connected(); }, 10000));
    // The wish succeeds although no service is running: it changes what will be published, and the
    // effect shows only once the room is back.
    EXPECT_TRUE(wait(anna->localParticipant()->setMicrophoneEnabled(true, {})).ok());
    ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();
    rtc::Participant *annaSeen = nullptr;
    // Polls by identity, so it finds Anna in whatever participant object Boris has after his own
    // reconnection. The 20 seconds cover both sides coming back and the speaking state reaching
    // him.
    EXPECT_TRUE(spinUntil(
        [&] {
            annaSeen = remote(*boris, QStringLiteral("anna"));
            return annaSeen && annaSeen->isSpeaking();
        },
        20000));
    EXPECT_EQ(anna->localParticipant()->audioPublications().size(), 1);
    wait(anna->disconnect());
    wait(boris->disconnect());
}

TEST_F(RoomClientTest, OneWhoJoinsLaterSeesWhoIsAlreadySpeaking)
{
    auto anna = joined(QStringLiteral("anna"));
    auto boris = joined(QStringLiteral("boris"));
    ASSERT_TRUE(wait(anna->localParticipant()->setMicrophoneEnabled(true, {})).ok());
    ASSERT_TRUE(spinUntil(
        [&] {
            rtc::Participant *p = remote(*boris, QStringLiteral("anna"));
            return p && p->isSpeaking();
        },
        10000));
    // Anna goes on speaking; Vera comes in after the service told the others so.
    auto vera = joined(QStringLiteral("vera"));
    // Asks for the flag on the participant and for the list of active speakers together, so a
    // state set in one place but missing in the other does not pass.
    EXPECT_TRUE(spinUntil(
        [&] {
            rtc::Participant *p = remote(*vera, QStringLiteral("anna"));
            return p && p->isSpeaking() && vera->activeSpeakers().contains(p);
        },
        5000))
        << "Vera never sees Anna speaking";
    // The counterpart: Boris has published nothing, so a newcomer who took everyone for a speaker
    // would fail here.
    rtc::Participant *borisSeen = remote(*vera, QStringLiteral("boris"));
    ASSERT_NE(borisSeen, nullptr);
    EXPECT_FALSE(borisSeen->isSpeaking());
    for (auto *room : {anna.get(), boris.get(), vera.get()})
        wait(room->disconnect());
}

TEST_F(RoomClientTest, EveryoneHearsEveryoneInABiggerRoom)
{
    HeardAudio heard;
    std::vector<std::unique_ptr<rtc::Room>> rooms;
    for (const char *who : {"p0", "p1", "p2", "p3"}) {
        rooms.push_back(joined(QString::fromLatin1(who), QStringLiteral("group")));
        // Each one publishes before the next joins. The later rooms thus have to pick up tracks
        // that were there before them, and the earlier ones tracks that come after them.
        ASSERT_TRUE(wait(rooms.back()->localParticipant()->setMicrophoneEnabled(true, {})).ok());
    }
    // Four rooms with three others each, so twelve pairs are looked at. Every remote track must
    // have a publication and at least 4800 samples, a tenth of a second; the first pair that falls
    // short ends the round and the wait tries again.
    const auto heardAll = [&] {
        for (auto &room : rooms) {
            if (room->remoteParticipants().size() != 3)
                return false;
            for (rtc::Participant *p : room->remoteParticipants())
                if (p->audioPublications().isEmpty() || heard.count(p->audioPublications().first()->sid()) < 4800)
                    return false;
        }
        return true;
    };
    EXPECT_TRUE(spinUntil(heardAll, 15000));
    for (auto &room : rooms)
        wait(room->disconnect());
}

TEST_F(RoomClientTest, CameraPatternArrivesAtTheSentSize)
{
    auto anna = joined(QStringLiteral("anna"));
    auto boris = joined(QStringLiteral("boris"));
    rtc::Track *video = nullptr;
    // Connected before the camera goes on. The kind is checked so that an audio subscription could
    // not be stored as the video track.
    QObject::connect(anna.get(), &rtc::Room::trackSubscribed, anna.get(),
        [&](rtc::Track *track, rtc::TrackPublication *, rtc::Participant *) {
            if (track->kind() == rtc::TrackKind::Video)
                video = track;
        });
    const rtc::Outcome published = wait(boris->localParticipant()->setCameraEnabled(true, {}));
    ASSERT_TRUE(published.ok()) << published.message.toStdString();
    ASSERT_TRUE(spinUntil([&] { return video != nullptr; }, 10000)) << "no remote video track";
    EXPECT_EQ(video->source(), rtc::TrackSource::Camera);

    QVideoSink sink;
    int frames = 0;
    // The sink is also the context object, so the connection ends with it. Invalid frames are left
    // out, so a cleared picture does not count as one that arrived.
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&](const QVideoFrame &frame) {
        if (frame.isValid())
            ++frames;
    });
    video->addSink(&sink);
    ASSERT_TRUE(spinUntil([&] { return frames >= 5; }, 10000)) << "no frames";
    EXPECT_EQ(video->frameSize(), QSize(960, 540));
    EXPECT_EQ(sink.videoFrame().size(), QSize(960, 540));

    // Unsubscribed, no frames arrive; subscribed again, they do.
    rtc::TrackPublication *publication = remote(*anna, QStringLiteral("boris"))->videoPublications().first();
    ASSERT_TRUE(wait(publication->setSubscribed(false)).ok());
    EXPECT_EQ(publication->track(), nullptr);
    // Frames that were already on their way may still come in, so they are let through before the
    // count is taken. One more is tolerated in the 700 ms after that.
    spinUntil([] { return false; }, 500);
    const int before = frames;
    spinUntil([] { return false; }, 700);
    EXPECT_LE(frames - before, 1);
    ASSERT_TRUE(wait(publication->setSubscribed(true)).ok());
    // The sink is not added again: the one given before the pause has to receive frames once more,
    // five beyond the count taken while unsubscribed.
    ASSERT_TRUE(spinUntil([&] { return frames >= before + 5; }, 5000));

    // The camera turned off: the publication goes away on the other side.
    bool unpublished = false;
    QObject::connect(anna.get(), &rtc::Room::trackUnpublished, anna.get(),
        [&](rtc::TrackPublication *p, rtc::Participant *) { unpublished = p->kind() == rtc::TrackKind::Video; });
    // The sink is a local of this test, so it is taken off the track while the track is still
    // there, before the camera goes off and the publication with it.
    video->removeSink(&sink);
    ASSERT_TRUE(wait(boris->localParticipant()->setCameraEnabled(false, {})).ok());
    // The camera leaves no publication behind when it is turned off, unlike the microphone, which
    // stays published and muted.
    EXPECT_TRUE(boris->localParticipant()->videoPublications().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return unpublished; }, 5000));
    wait(anna->disconnect());
    wait(boris->disconnect());
}

// What a remote video publication shows: the camera's test pattern is a ball on a field of one colour, the
// screen's test pattern colour bars.
enum class Picture { None, Camera, Screen };

Picture pictureOf(const QVideoFrame &source)
{
    // Mapping changes the frame object, so it is done on a copy; a QVideoFrame copy shares the
    // picture data and is cheap. A frame that cannot be mapped counts as no picture.
    QVideoFrame frame = source;
    if (!frame.isValid() || !frame.map(QVideoFrame::ReadOnly))
        return Picture::None;
    const QSize size = frame.size();
    // Takes the colour constant apart as red, green and blue from the high byte to the low one.
    const int fr = int(rtc::kTestCameraColour >> 16);
    const int fg = int((rtc::kTestCameraColour >> 8) & 0xff);
    const int fb = int(rtc::kTestCameraColour & 0xff);
    int field = 0;
    int coloured = 0;
    int seen = 0;
    // Looks at every seventh pixel both ways, which is enough for large areas of colour. A 960 by
    // 540 frame gives 78 rows of 138 points, 10764 in all.
    for (int y = 0; y < size.height(); y += 7) {
        // Rows are found through bytesPerLine, because a row in memory may be longer than its
        // pixels. The pixels are read as four bytes each with red first.
        const uchar *row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); x += 7) {
            const uchar *px = row + x * 4;
            // Each comparison adds 0 or 1. The tolerance of 40 per channel leaves room for the
            // colour shifts of video compression.
            field += std::abs(px[0] - fr) < 40 && std::abs(px[1] - fg) < 40 && std::abs(px[2] - fb) < 40;
            // The gap between the strongest and the weakest channel tells colour from grey: pure
            // red gives 255, while 120, 120, 130 gives 10 and does not count, nor do black and
            // white.
            coloured += std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]}) > 90;
            ++seen;
        }
    }
    frame.unmap();
    // The camera needs more than half of the points in the field's colour; with 10764 points that
    // is 5383 or more.
    if (field * 2 > seen)
        return Picture::Camera;
    // The screen needs more than a tenth of the points strongly coloured, here at least 1077, and
    // less than a twentieth in the camera's colour, here at most 538. The second condition keeps
    // the two pictures apart; a black frame or a badly damaged one meets neither and gives None.
    return coloured * 10 > seen && field * 20 < seen ? Picture::Screen : Picture::None;
}

// The picture the other side's frames of `participant`'s publication of `source` settle on; None when there is
// no such publication or no frame within the time.
Picture remotePicture(rtc::Participant *participant, rtc::TrackSource source, int timeoutMs = 8000)
{
    rtc::Track *track = nullptr;
    // The participant is fixed at the call: a null one stays null and uses up the whole time, so
    // callers wait for it first. The sharer's own LocalParticipant works as well, which is how the
    // previews are checked. Finding the track and watching its frames each have timeoutMs, so a
    // call can take twice that.
    spinUntil(
        [&] {
            if (participant)
                for (rtc::TrackPublication *p : participant->videoPublications())
                    if (p->source() == source && p->track())
                        track = p->track();
            return track != nullptr;
        },
        timeoutMs);
    if (!track)
        return Picture::None;
    // The loop runs while frames are awaited, and an unpublish or a reconnection can delete the
    // track meanwhile. The guard then turns null, which ends the wait and keeps removeSink off a
    // deleted object.
    QPointer<rtc::Track> guard(track);
    QVideoSink sink;
    Picture last = Picture::None;
    int same = 0;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&](const QVideoFrame &frame) {
        const Picture now = pictureOf(frame);
        // Counts repeats, not frames: the first camera frame gives 0 and the next three 1, 2 and
        // 3, so four alike in a row are needed. A different picture or None starts again at 0,
        // which passes over broken frames at the start of a stream.
        same = now != Picture::None && now == last ? same + 1 : 0;
        last = now;
    });
    track->addSink(&sink);
    spinUntil([&] { return same >= 3 || !guard; }, timeoutMs);
    // The sink lives on this stack frame, so the track must let go of it before the function
    // returns.
    if (guard)
        track->removeSink(&sink);
    return same >= 3 ? last : Picture::None;
}

// Words instead of enum values, so a failed comparison prints "camera" or "nothing" and not a bare
// number.
const char *nameOf(Picture p)
{
    return p == Picture::Camera ? "camera" : p == Picture::Screen ? "screen" : "nothing";
}

// Camera and screen are separate tracks: each goes on, off and on again in any order while the other stays.
TEST_F(RoomClientTest, CameraAndScreenArePublishedAndStoppedEachOnItsOwn)
{
    auto anna = joined(QStringLiteral("anna"));
    auto boris = joined(QStringLiteral("boris"));
    // The wait matters for seen() below: it looks Boris up once for each call, and a null there
    // would not turn into him later.
    ASSERT_TRUE(spinUntil([&] { return remote(*anna, QStringLiteral("boris")) != nullptr; }, 5000));
    rtc::LocalParticipant *me = boris->localParticipant();
    const auto seen = [&](rtc::TrackSource source) {
        return nameOf(remotePicture(remote(*anna, QStringLiteral("boris")), source));
    };
    // Gives -1 when Boris himself is missing, so his absence cannot pass for the state in which he
    // has no videos left.
    const auto videos = [&] {
        rtc::Participant *p = remote(*anna, QStringLiteral("boris"));
        return p ? p->videoPublications().size() : -1;
    };
    using S = rtc::TrackSource;
    ASSERT_TRUE(wait(me->setCameraEnabled(true, {})).ok());
    EXPECT_STREQ(seen(S::Camera), "camera");
    ASSERT_TRUE(wait(me->publishScreen(QString(), {})).ok());
    EXPECT_STREQ(seen(S::ScreenShare), "screen");
    EXPECT_STREQ(seen(S::Camera), "camera");
    ASSERT_TRUE(wait(me->setCameraEnabled(false, {})).ok());
    EXPECT_TRUE(spinUntil([&] { return videos() == 1; }, 5000)) << videos();
    EXPECT_STREQ(seen(S::ScreenShare), "screen");
    ASSERT_TRUE(wait(me->setScreenShareEnabled(false)).ok());
    EXPECT_TRUE(spinUntil([&] { return videos() == 0; }, 5000)) << videos();
    ASSERT_TRUE(wait(me->publishScreen(QString(), {})).ok());
    EXPECT_STREQ(seen(S::ScreenShare), "screen");
    ASSERT_TRUE(wait(me->setCameraEnabled(true, {})).ok());
    EXPECT_STREQ(seen(S::Camera), "camera");
    EXPECT_STREQ(seen(S::ScreenShare), "screen");
    wait(anna->disconnect());
    wait(boris->disconnect());
}

// Camera and screen both on while the service restarts, twice: both come back, for the other side and in the
// sharer's own previews. They went out again together in one offer and once more with other SSRCs under the
// same ids, and the service forwarded neither picture whole.
TEST_F(RoomClientTest, CameraAndScreenBothComeBackAfterTheServiceRestarts)
{
    using S = rtc::TrackSource;
    auto anna = joined(QStringLiteral("anna"));
    auto boris = joined(QStringLiteral("boris"));
    ASSERT_TRUE(spinUntil([&] { return remote(*anna, QStringLiteral("boris")) != nullptr; }, 5000));
    rtc::LocalParticipant *me = boris->localParticipant();
    // Boris as Anna sees him: a new participant after each reconnection.
    const auto seen = [&](rtc::TrackSource source) {
        // After a restart Boris may still be on his way back, so he is waited for here and looked
        // up afresh on the next line.
        spinUntil([&] { return remote(*anna, QStringLiteral("boris")) != nullptr; }, 10000);
        return nameOf(remotePicture(remote(*anna, QStringLiteral("boris")), source, 15000));
    };
    // The same check on Boris's own tracks: his previews have to show the right pictures too, not
    // just what Anna receives.
    const auto own = [&](rtc::TrackSource source) { return nameOf(remotePicture(me, source, 15000)); };
    ASSERT_TRUE(wait(me->setCameraEnabled(true, {})).ok());
    ASSERT_STREQ(seen(S::Camera), "camera");
    ASSERT_TRUE(wait(me->publishScreen(QString(), {})).ok());
    ASSERT_STREQ(seen(S::ScreenShare), "screen");

    int reconnected = 0;
    QList<rtc::TrackSource> lost;
    // Both rooms add to one counter, so each restart is worth two: the loop waits for 2 after the
    // first and for 4 after the second.
    for (rtc::Room *room : {anna.get(), boris.get()})
        QObject::connect(room, &rtc::Room::reconnected, room, [&] { ++reconnected; });
    QObject::connect(boris.get(), &rtc::Room::localTrackLost, boris.get(),
        [&](rtc::TrackSource source, const QString &) { lost << source; });
    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(restart);
        m_service.kill();
        ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();
        ASSERT_TRUE(spinUntil([&] { return reconnected == 2 * restart; }, 20000)) << reconnected;
        EXPECT_STREQ(seen(S::Camera), "camera");
        EXPECT_STREQ(seen(S::ScreenShare), "screen");
        EXPECT_STREQ(own(S::Camera), "camera");
        EXPECT_STREQ(own(S::ScreenShare), "screen");
        // Exactly the camera and the screen: a track published again next to its old publication
        // would make three or more.
        EXPECT_EQ(me->videoPublications().size(), 2);
    }
    // Checked after both restarts, so a loss reported in between counts even if a picture came
    // back later.
    EXPECT_TRUE(lost.isEmpty());
    wait(anna->disconnect());
    wait(boris->disconnect());
}

// A track that cannot go out again after the service restarts says so: the restarted service answers only the
// first offer, so the camera comes back and the screen is reported lost, with the reason.
TEST_F(RoomClientTest, ATrackThatCannotComeBackAfterARestartIsReportedLost)
{
    auto anna = joined(QStringLiteral("anna"));
    auto boris = joined(QStringLiteral("boris"));
    rtc::LocalParticipant *me = boris->localParticipant();
    ASSERT_TRUE(wait(me->setCameraEnabled(true, {})).ok());
    ASSERT_TRUE(wait(me->publishScreen(QString(), {})).ok());
    QList<rtc::TrackSource> lost;
    QString reason;
    QObject::connect(
        boris.get(), &rtc::Room::localTrackLost, boris.get(), [&](rtc::TrackSource source, const QString &why) {
            lost << source;
            reason = why;
        });
    m_service.kill();
    // The setting has to be in the environment when the service starts. It is taken out again
    // before the assertion, because a failed ASSERT leaves the test at once and would pass the
    // limit on to the services of later tests.
    qputenv("TALVIK_ROOM_ANSWERED_OFFERS", "1");
    const bool started = m_service.start();
    qunsetenv("TALVIK_ROOM_ANSWERED_OFFERS");
    ASSERT_TRUE(started) << m_service.error().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !lost.isEmpty(); }, 40000));
    // Compares the whole list: the screen once, and the camera not at all.
    EXPECT_EQ(lost, QList<rtc::TrackSource>{rtc::TrackSource::ScreenShare});
    EXPECT_TRUE(reason.contains(QLatin1String("did not accept"))) << reason.toStdString();
    ASSERT_EQ(me->videoPublications().size(), 1);
    EXPECT_EQ(me->videoPublications().first()->source(), rtc::TrackSource::Camera);
    spinUntil([&] { return remote(*anna, QStringLiteral("boris")) != nullptr; }, 10000);
    EXPECT_STREQ(
        nameOf(remotePicture(remote(*anna, QStringLiteral("boris")), rtc::TrackSource::Camera, 15000)), "camera");
    wait(anna->disconnect());
    wait(boris->disconnect());
}

// A shared window that closes while it is captured: Xlib's default answer to the capture's next read of it ends
// the process. The share ends instead, says why, and the other side sees it go; the room goes on.
TEST_F(RoomClientTest, AWindowThatClosesWhileSharedEndsTheShareWithTheReason)
{
    if (!testsupport::XvfbDisplay::available())
        GTEST_SKIP() << "Xvfb is not installed";
    testsupport::XvfbDisplay x;
    ASSERT_TRUE(x.start({QStringLiteral("640x480x24")}));
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", x.name().toLatin1());
    // Puts DISPLAY back on every way out, including a failed ASSERT. The guard is declared after
    // the X server and before the rooms, so the rooms go first, then the variable is restored, and
    // the server ends last.
    const auto restore = qScopeGuard([&] { qputenv("DISPLAY", display); });
    const xcb_window_t window = x.window(QStringLiteral("Заметки"), {20, 20, 320, 240}, 0xFF0000);
    ASSERT_NE(window, 0u);

    auto anna = joined(QStringLiteral("anna"));
    auto boris = joined(QStringLiteral("boris"));
    rtc::LocalParticipant *me = boris->localParticipant();
    QList<rtc::TrackSource> lost;
    QString reason;
    QObject::connect(
        boris.get(), &rtc::Room::localTrackLost, boris.get(), [&](rtc::TrackSource source, const QString &why) {
            lost << source;
            reason = why;
        });
    // The source is named by its kind and the window's number in decimal, as in "window:4194305".
    // DISPLAY already points at the test's own X server here, which is where that window exists.
    const rtc::Outcome shared = wait(me->publishScreen(QStringLiteral("window:%1").arg(window), {}));
    ASSERT_TRUE(shared.ok()) << shared.message.toStdString();
    // Asks only whether a screen publication exists, so it can wait for the share to appear and,
    // negated, for it to go.
    const auto annaSeesScreen = [&] {
        rtc::Participant *p = remote(*anna, QStringLiteral("boris"));
        if (p)
            for (rtc::TrackPublication *pub : p->videoPublications())
                if (pub->source() == rtc::TrackSource::ScreenShare)
                    return true;
        return false;
    };
    ASSERT_TRUE(spinUntil(annaSeesScreen, 10000));
    spinUntil([] { return false; }, 500); // a few frames read from the window

    x.destroy(window);
    ASSERT_TRUE(spinUntil([&] { return !lost.isEmpty(); }, 10000));
    EXPECT_EQ(lost, QList<rtc::TrackSource>{rtc::TrackSource::ScreenShare});
    EXPECT_TRUE(reason.contains(QLatin1String("shared window closed"))) << reason.toStdString();
    EXPECT_TRUE(me->videoPublications().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return !annaSeesScreen(); }, 10000));
    spinUntil([] { return false; }, 500); // the stopped capture reads nothing more
    // Still one entry after the pause: the share's end is reported once, even if the capture runs
    // into the missing window more than once.
    EXPECT_EQ(lost.size(), 1);

    // The room goes on: the next share goes out and reaches the other side.
    ASSERT_TRUE(wait(me->publishScreen(QString(), {})).ok());
    EXPECT_STREQ(
        nameOf(remotePicture(remote(*anna, QStringLiteral("boris")), rtc::TrackSource::ScreenShare)), "screen");
    wait(anna->disconnect());
    wait(boris->disconnect());
}

// A service that takes a track but leaves the offer carrying it unanswered: the publish fails with that reason
// instead of showing a track nobody receives, and the next offer still goes out.
TEST(RoomClientUnansweredTest, APublishTheServiceNeverAnswersFails)
{
    // Stands outside the fixture, whose SetUp would start a service that answers all offers. The
    // suite's checks are therefore repeated here, including the switch to test sources.
    rtc::useTestSources(true);
    if (!rtc::realStackAvailable() || !rtc::initialize())
        GTEST_SKIP() << "the real room client is not built here (run scripts/setup.sh)";
    if (const QString why = LocalRoomService::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    qputenv("TALVIK_ROOM_ANSWERED_OFFERS", "1");
    LocalRoomService service;
    const bool started = service.start();
    qunsetenv("TALVIK_ROOM_ANSWERED_OFFERS");
    ASSERT_TRUE(started) << service.error().toStdString();
    auto boris = rtc::createRoom(rtc::RoomOptions{});
    ASSERT_TRUE(wait(boris->connect(service.url(), service.token(QStringLiteral("boris"), QStringLiteral("c")))).ok());
    rtc::LocalParticipant *me = boris->localParticipant();
    ASSERT_TRUE(wait(me->setCameraEnabled(true, {})).ok());
    // The camera has used up the one answered offer, so this one gets no reply and the publish
    // ends by giving up. That takes time, hence the longer limit given to wait().
    const rtc::Outcome screen = wait(me->publishScreen(QString(), {}), std::chrono::milliseconds(20000));
    EXPECT_FALSE(screen.ok());
    EXPECT_TRUE(screen.message.contains(QLatin1String("did not accept"))) << screen.message.toStdString();
    // Collected as text so a mismatch prints readably. Comparing the full list shows both that the
    // camera stayed and that the failed screen left no publication behind.
    QStringList sources;
    for (rtc::TrackPublication *p : me->videoPublications())
        sources << QString::number(int(p->source()));
    EXPECT_EQ(sources, QStringList{QString::number(int(rtc::TrackSource::Camera))});
    wait(boris->disconnect());
}

TEST_F(RoomClientTest, ReconnectsAfterTheServiceRestarts)
{
    HeardAudio heard;
    auto anna = joined(QStringLiteral("anna"));
    auto boris = joined(QStringLiteral("boris"));
    ASSERT_TRUE(wait(anna->localParticipant()->setMicrophoneEnabled(true, {})).ok());
    ASSERT_TRUE(spinUntil([&] { return remoteAudio(*boris, QStringLiteral("anna")) != nullptr; }, 5000));

    int reconnecting = 0;
    int reconnected = 0;
    int disconnected = 0;
    // Connected after both rooms have joined, so the counters hold what the restart causes and
    // nothing from the first connection.
    for (rtc::Room *room : {anna.get(), boris.get()}) {
        QObject::connect(room, &rtc::Room::reconnecting, room, [&] { ++reconnecting; });
        QObject::connect(room, &rtc::Room::reconnected, room, [&] { ++reconnected; });
        QObject::connect(room, &rtc::Room::disconnected, room, [&] { ++disconnected; });
    }
    m_service.kill();
    // Both clients must have noticed the loss before the service returns; otherwise one could
    // still be on its old connection when the count of reconnections begins to matter.
    ASSERT_TRUE(spinUntil([&] { return reconnecting == 2; }, 10000));
    ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();
    ASSERT_TRUE(spinUntil([&] { return reconnected == 2; }, 15000));
    // A drop that is recovered is announced through reconnecting and reconnected. The disconnected
    // signal is for a room that has ended, as in the test where the service stays away.
    EXPECT_EQ(disconnected, 0);
    EXPECT_TRUE(anna->connected() && boris->connected());

    // The microphone was published again, and Boris hears it.
    rtc::TrackPublication *publication = nullptr;
    // The publication is read anew on every round and the sound counted under its current sid, so
    // the pointer and the sid from before the restart play no part.
    ASSERT_TRUE(spinUntil(
        [&] {
            publication = remoteAudio(*boris, QStringLiteral("anna"));
            return publication && heard.count(publication->sid()) >= 24000;
        },
        15000));
    EXPECT_NEAR(dominantFrequency(heard.samples(publication->sid())), 440, 10);
    wait(anna->disconnect());
    wait(boris->disconnect());
}

// A publish still on its way when the connection drops: the peer connection it was attached to goes with the
// drop, the publish ends as a failure without touching what went, and the track goes out after the restart as
// the published ones do.
TEST_F(RoomClientTest, APublishOnItsWayWhenTheServiceGoesFailsAndTheTrackGoesOutAfterTheRestart)
{
    auto anna = joined(QStringLiteral("anna"));
    auto boris = joined(QStringLiteral("boris"));
    rtc::LocalParticipant *me = boris->localParticipant();
    int reconnected = 0;
    QObject::connect(boris.get(), &rtc::Room::reconnected, boris.get(), [&] { ++reconnected; });
    // The task is held without being awaited, and the service is killed straight after, so the
    // publish is caught on its way.
    auto camera = me->setCameraEnabled(true, {});
    m_service.kill();
    const rtc::Outcome outcome = wait(std::move(camera), std::chrono::milliseconds(30000));
    EXPECT_FALSE(outcome.ok());
    // The failed publish leaves no entry behind, although the wish for a camera remains: the track
    // is expected again after the restart below, with no further call from the test.
    EXPECT_TRUE(me->videoPublications().isEmpty());
    ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();
    ASSERT_TRUE(spinUntil([&] { return reconnected == 1; }, 20000));
    spinUntil([&] { return remote(*anna, QStringLiteral("boris")) != nullptr; }, 10000);
    EXPECT_STREQ(
        nameOf(remotePicture(remote(*anna, QStringLiteral("boris")), rtc::TrackSource::Camera, 15000)), "camera");
    EXPECT_STREQ(nameOf(remotePicture(me, rtc::TrackSource::Camera, 15000)), "camera");
    // One camera and not two: the failed attempt must not come back beside the track that was
    // published after the restart.
    EXPECT_EQ(me->videoPublications().size(), 1);
    wait(anna->disconnect());
    wait(boris->disconnect());
}

TEST_F(RoomClientTest, GivesUpWhenTheServiceStaysAway)
{
    auto anna = joined(QStringLiteral("anna"));
    // A marker that tells "no signal yet" from a signal whose text is empty. The wait ends on any
    // change, and the check after it then insists on a real text.
    QString reason = QStringLiteral("<none>");
    QObject::connect(
        anna.get(), &rtc::Room::disconnected, anna.get(), [&](rtc::DisconnectReason why) { reason = why.text; });
    m_service.kill();
    // The service is not started again, so the wait has to outlast all of the client's attempts to
    // reconnect.
    ASSERT_TRUE(spinUntil([&] { return reason != QStringLiteral("<none>"); }, 40000));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(anna->connected());
}

TEST_F(RoomClientTest, RefusesBadTokensWithTheReason)
{
    LocalRoomService::Grant expired{QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("call-1")};
    // Valid from an hour ago and for 60 seconds, so it ran out 59 minutes before the test. Its
    // signature and its grants are in order, which leaves the time as the reason for the refusal.
    expired.validFromOffset = -3600;
    expired.validForSeconds = 60;
    LocalRoomService::Grant noJoin{QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("call-1")};
    noJoin.roomJoin = false;
    // Each token is wrong in one way, and words is what the message has to contain. All four give
    // the same status, so the text is what tells the causes apart.
    const struct
    {
        const char *name;
        QString token;
        const char *words;
    } cases[] = {
        {"forged", m_service.forgedToken(QStringLiteral("anna"), QStringLiteral("call-1")), "signature"},
        {"expired", m_service.token(expired), "expired"},
        {"no join grant", m_service.token(noJoin), "permission"},
        {"garbage", QStringLiteral("not-a-token"), "malformed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto room = rtc::createRoom(rtc::RoomOptions{});
        const rtc::Outcome outcome = wait(room->connect(m_service.url(), c.token));
        EXPECT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.status, services::Status::Unauthenticated);
        EXPECT_TRUE(outcome.message.contains(QLatin1String(c.words))) << outcome.message.toStdString();
        EXPECT_FALSE(room->connected());
    }
    // Nothing listening: an offline failure, not a hang.
    auto room = rtc::createRoom(rtc::RoomOptions{});
    // The address and the token are those of a service that has just stopped, so the connection
    // itself is what fails.
    m_service.stop();
    const rtc::Outcome outcome
        = wait(room->connect(m_service.url(), m_service.token(QStringLiteral("anna"), QStringLiteral("call-1"))));
    EXPECT_EQ(outcome.status, services::Status::Offline);
    // The service is down here too, yet the result is InvalidInput and not Offline: an address of
    // the wrong kind is refused for what it is. The same room object is used again after its
    // failed connect.
    EXPECT_EQ(
        wait(room->connect(QStringLiteral("http://x"), QStringLiteral("t"))).status, services::Status::InvalidInput);
}

TEST_F(RoomClientTest, MicrophoneFailureKeepsTheStackWords)
{
    auto anna = joined(QStringLiteral("anna"));
    // Only with the test sources off is the named device looked for. The switch goes back on right
    // after the call and before any check, so no outcome leaves it off for later tests.
    rtc::useTestSources(false);
    rtc::AudioCaptureOptions options;
    options.deviceId = QStringLiteral("no-such-microphone");
    const rtc::Outcome outcome = wait(anna->localParticipant()->setMicrophoneEnabled(true, options));
    rtc::useTestSources(true);
    EXPECT_FALSE(outcome.ok());
    // A source that is not there is missing, with or without a sound server on the machine.
    const QString words = outcome.message;
    // The message begins with the kind of failure, and callers can tell a missing device from
    // other troubles by that prefix.
    EXPECT_TRUE(words.startsWith(QLatin1String("NotFoundError"))) << words.toStdString();
    EXPECT_TRUE(anna->localParticipant()->audioPublications().isEmpty());
    // The room stays usable: the test tone publishes after the failure.
    EXPECT_TRUE(wait(anna->localParticipant()->setMicrophoneEnabled(true, {})).ok());
    wait(anna->disconnect());
}

// The descriptors the process holds: sockets, pipes, event descriptors, files.
qsizetype openDescriptors()
{
    // In this directory Linux keeps one link for each open descriptor. Those of sockets and pipes
    // lead to no file on disk, and QDir lists such links only with the System filter.
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot).size();
}

TEST_F(RoomClientTest, ACallThatEndsLetsGoOfItsSocketsAndDescriptors)
{
    // One call with sound both ways: both sides' publishing and receiving pipelines are made and ended.
    const auto call = [&] {
        HeardAudio heard;
        auto anna = joined(QStringLiteral("anna"));
        auto boris = joined(QStringLiteral("boris"));
        // A failed ASSERT in this lambda returns from the lambda alone: the call is recorded as
        // failed and the test goes on to its next step.
        ASSERT_TRUE(anna->connected() && boris->connected());
        ASSERT_TRUE(wait(anna->localParticipant()->setMicrophoneEnabled(true, {})).ok());
        ASSERT_TRUE(spinUntil([&] { return remoteAudio(*boris, QStringLiteral("anna")) != nullptr; }, 10000));
        const QString sid = remoteAudio(*boris, QStringLiteral("anna"))->sid();
        ASSERT_TRUE(spinUntil([&] { return heard.count(sid) > 0; }, 10000)) << "no sound heard";
        wait(anna->disconnect());
        wait(boris->disconnect());
    };
    call(); // the media stack's own threads and clock start with the first call and stay
    // The same pause is needed before the baseline, since the first call's pipelines also end a
    // moment late and their descriptors would raise the count.
    spinUntil([] { return false; }, 500);
    const qsizetype before = openDescriptors();
    // Three calls against a margin of two: a leak of a single descriptor per call adds three and
    // is caught, while a passing change of one or two is not taken for a leak.
    for (int i = 0; i < 3; ++i)
        call();
    // Pipelines end on their own threads a moment after the room goes.
    EXPECT_TRUE(spinUntil([&] { return openDescriptors() <= before + 2; }, 5000))
        << "open descriptors: " << before << " before three calls, " << openDescriptors() << " after";
}

TEST(DeviceRegistryTest, ListsWithoutDevices)
{
    rtc::DeviceRegistry &registry = rtc::deviceRegistry();
    // The registry is one object for the process, so both calls must return the same address.
    EXPECT_EQ(&registry, &rtc::deviceRegistry());
    // A machine without devices gives empty lists and passes. What is checked is that each device
    // listed belongs to the kind asked for and has an id to be chosen by.
    for (auto kind : {rtc::DeviceKind::AudioInput, rtc::DeviceKind::AudioOutput, rtc::DeviceKind::VideoInput})
        for (const rtc::MediaDevice &device : registry.devices(kind)) {
            EXPECT_EQ(device.kind, kind);
            EXPECT_FALSE(device.id.isEmpty());
        }
    // The result is not looked at, since it depends on the machine; the call just has to return.
    registry.screenSources();
}

} // namespace

namespace {

TEST(CameraPreviewTest, RunsOutsideARoomAndAMissingCameraGivesNone)
{
    if (!rtc::realStackAvailable() || !rtc::initialize())
        GTEST_SKIP() << "no real media stack";
    // Set here explicitly, as this test belongs to no fixture and cannot count on what another
    // suite left behind.
    rtc::useTestSources(true);
    // No room and no service take part: the preview is a track of its own, held by the caller
    // through the unique_ptr.
    std::unique_ptr<rtc::Track> preview = rtc::createCameraPreview(rtc::VideoCaptureOptions{});
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->source(), rtc::TrackSource::Camera);
    QVideoSink sink;
    int frames = 0;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&](const QVideoFrame &frame) {
        if (frame.isValid())
            ++frames;
    });
    // The sink is declared after the preview and so would be destroyed before it; the reset()
    // further down ends the preview while the sink still exists.
    preview->addSink(&sink);
    ASSERT_TRUE(spinUntil([&] { return frames >= 3; }, 10000)) << "no frames";
    EXPECT_EQ(preview->frameSize(), QSize(960, 540));
    preview.reset(); // stops the camera; no frame may arrive afterwards
    // Lets events that are still queued run now, while the sink and the counter they would touch
    // are still there.
    spinUntil([] { return false; }, 200);

    rtc::useTestSources(false);
    rtc::VideoCaptureOptions missing;
    missing.deviceId = QStringLiteral("/dev/video-none");
    // A camera that cannot be opened gives a null pointer, so callers have to test the result
    // before they add a sink.
    EXPECT_FALSE(rtc::createCameraPreview(missing));
    rtc::useTestSources(true);
}

} // namespace
