/*
 * Checks two layers: the mapping from a player's property map to a model::Activity, and the engine
 * that polls providers and hands on changes. The mapping tests change single keys of one good
 * reply and pass a fixed `now`, so start and end times come out exact. The engine tests move a
 * ManualClock by hand, wait in the Qt event loop for a poll or tick counter, and then look at the
 * list the callback filled. The wait comes first because "nothing was sent" only means something
 * once the read that could have sent it has run.
 */
#include "services/activity/ActivityService.h"
#include "services/activity/MediaActivityProvider.h"

#include "util/Clock.h"

#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace services;

namespace {

// A reply that maps to a full activity. A test overrides the keys it is about, and a key that
// should be absent has to be removed by the caller afterwards.
QVariantMap reply(QVariantMap extra = {})
{
    QVariantMap map{{"active", true}, {"playing", true}, {"appId", "Spotify.exe"}, {"title", "Song"},
        {"artist", "Band"}, {"album", "Record"}, {"mediaType", "music"}, {"art", "QUJD"}, {"positionMs", 30000},
        {"durationMs", 200000}};
    // Inserting replaces the value of an existing key, so {"playing", false} turns the default
    // around instead of adding a second entry.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

model::Activity activity(const char *kind, const char *title)
{
    model::Activity a;
    a.kind = QString::fromLatin1(kind);
    a.title = QString::fromLatin1(title);
    return a;
}

class ScriptedProvider : public ActivityProvider
{
public:
    std::optional<model::Activity> next;
    bool fail = false;
    int polls = 0;
    QCoro::Task<std::optional<model::Activity>> poll() override
    {
        // Counted before the failure, so a provider that throws still shows how often it was
        // asked.
        ++polls;
        if (fail)
            throw std::runtime_error("no handler");
        auto copy = next;
        co_return copy;
    }
};

} // namespace

TEST(MediaActivity, MapSnapshot)
{
    const qint64 now = 1'000'000;
    const auto a = MediaActivityProvider::mapSnapshot(reply(), now);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, QStringLiteral("listening"));
    EXPECT_EQ(a->app, QStringLiteral("Spotify"));
    EXPECT_EQ(a->details, QStringLiteral("Record"));
    EXPECT_EQ(a->art, QStringLiteral("QUJD"));
    // The start is derived from the position: 1000000 - 30000 = 970000. The end adds the length to
    // that start, not to `now`: 970000 + 200000 = 1170000.
    EXPECT_EQ(a->startedAt, now - 30000);
    EXPECT_EQ(a->endsAt, now - 30000 + 200000);
    EXPECT_EQ(a->actionUri, QStringLiteral("spotify:search:Band%20Song"));

    struct Case
    {
        const char *name;
        QVariantMap extra;
        bool some;
    };
    // Each row spoils one key of the good reply. A value of the wrong type drops the whole
    // activity instead of being converted, but the last row does map, because a fractional number
    // is still a number.
    const Case nones[] = {
        {"not playing", {{"playing", false}}, false},
        {"inactive", {{"active", false}}, false},
        {"active as text", {{"active", "true"}}, false},
        {"empty title", {{"title", ""}}, false},
        {"title of the wrong type", {{"title", 5}}, false},
        {"position of the wrong type", {{"positionMs", "5"}}, false},
        {"fractional position", {{"positionMs", 1500.9}}, true},
    };
    for (const Case &c : nones)
        EXPECT_EQ(MediaActivityProvider::mapSnapshot(reply(c.extra), now).has_value(), c.some) << c.name;
    EXPECT_FALSE(MediaActivityProvider::mapSnapshot(std::nullopt, now));
    // The fraction is cut off, not rounded: 1500.9 counts as 1500, where rounding would give 1501.
    EXPECT_EQ(MediaActivityProvider::mapSnapshot(reply({{"positionMs", 1500.9}}), now)->startedAt, now - 1500);

    EXPECT_EQ(
        MediaActivityProvider::mapSnapshot(reply({{"mediaType", "video"}}), now)->kind, QStringLiteral("watching"));
    EXPECT_EQ(MediaActivityProvider::mapSnapshot(reply({{"mediaType", ""}}), now)->kind, QStringLiteral("listening"));
    // Here the length is missing altogether, which must give the same "no end" value of 0 as a
    // length of zero does below. This app also gets no search link, unlike Spotify.
    QVariantMap noLength = reply({{"appId", "org.videolan.VLC"}});
    noLength.remove(QStringLiteral("durationMs"));
    const auto vlc = MediaActivityProvider::mapSnapshot(noLength, now);
    EXPECT_EQ(vlc->endsAt, 0);
    EXPECT_EQ(vlc->actionUri, QString());
    EXPECT_EQ(MediaActivityProvider::mapSnapshot(reply({{"durationMs", 0}}), now)->endsAt, 0);
    // The search text is trimmed before it is encoded.
    EXPECT_EQ(MediaActivityProvider::mapSnapshot(reply({{"artist", ""}, {"title", "A&B (live)"}}), now)->actionUri,
        QStringLiteral("spotify:search:A%26B%20(live)"));
}

TEST(MediaActivity, FriendlyAppNames)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "Медиа"},
        {"SPOTIFY", "Spotify"},
        {"Microsoft.MSEdge", "Edge"},
        {"Microsoft.ZuneVideo_8wekyb3d8bbwe!Microsoft.ZuneVideo", "Кино и ТВ"},
        {"C:\\Program Files\\Tool\\Player.EXE", "Player"},
        {"/usr/bin/rhythmbox", "rhythmbox"},
        {"app!", "Медиа"},
        {"firefox.instance_1_23", "Firefox"},
    };
    // Both sides are read as UTF-8 because some expected names are Cyrillic. The fallback name
    // covers an empty id and also one with nothing after the exclamation mark.
    for (const auto &[id, name] : cases)
        EXPECT_EQ(MediaActivityProvider::friendlyApp(QString::fromUtf8(id)), QString::fromUtf8(name)) << id;
}

TEST(ActivityEngine, SelectRanksMediaFirst)
{
    using Candidates = std::vector<std::optional<model::Activity>>;
    // Kind outranks position in the list: the game comes first and the music still wins.
    EXPECT_EQ(ActivityService::select(Candidates{activity("playing", "G"), activity("listening", "L")}).title,
        QStringLiteral("L"));
    // Listening and watching rank the same, so the earlier candidate is taken.
    EXPECT_EQ(ActivityService::select(Candidates{activity("listening", "A"), activity("watching", "B")}).title,
        QStringLiteral("A"));
    // A missing candidate, an empty kind and an unknown kind are all passed over. What is left is
    // the default activity, the same value that later serves as the clearing update.
    EXPECT_EQ(ActivityService::select(Candidates{std::nullopt, activity("", "x"), activity("coding", "y")}),
        model::Activity{});
    EXPECT_EQ(ActivityService::select(Candidates{activity("playing", "G")}).kind, QStringLiteral("playing"));
}

TEST(ActivityEngine, HandsOnOnlyChanges)
{
    util::ManualClock clock;
    auto music = std::make_shared<ScriptedProvider>();
    auto broken = std::make_shared<ScriptedProvider>();
    broken->fail = true;
    QList<model::Activity> sent;
    // The failing provider stands first, so its exception would keep the music from being polled
    // if the engine did not contain it.
    ActivityService engine(
        {broken, music}, [&](const model::Activity &a) { sent << a; }, clock);

    music->next = activity("listening", "One");
    engine.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return music->polls == 1; }, 1000));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].title, QStringLiteral("One"));

    clock.advance(ActivityService::kPeriodMs); // the same activity: nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return music->polls == 2; }, 1000));
    EXPECT_EQ(sent.size(), 1);

    // The third poll turns "One" into the empty activity, which is a change and is sent. The
    // fourth gives the empty activity again, which is not.
    music->next.reset(); // switched off: one clearing update, then nothing more
    clock.advance(ActivityService::kPeriodMs);
    clock.advance(ActivityService::kPeriodMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return music->polls == 4; }, 1000));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1], model::Activity{});

    engine.start(); // already running: one more tick, no second timer
    // No wait is needed: the tick made by start() runs the scripted providers straight away, as
    // they never suspend.
    EXPECT_EQ(music->polls, 5);
    EXPECT_EQ(clock.pending(), 1);
    engine.stop();
    // Three periods would add three polls if a timer had survived stop().
    clock.advance(ActivityService::kPeriodMs * 3);
    EXPECT_EQ(music->polls, 5);
    EXPECT_EQ(broken->polls, 5);
}

TEST(ActivityEngine, DisabledProviderNeverAsks)
{
    util::ManualClock clock;
    bool on = false;
    int asked = 0;
    MediaActivityProvider provider([&] { return on; },
        [&]() -> QCoro::Task<std::optional<QVariantMap>> {
            ++asked;
            co_return reply();
        },
        clock);
    // The count can be checked without running the event loop, because a QCoro task runs at once
    // up to its first suspension.
    auto off = provider.poll();
    EXPECT_EQ(asked, 0);
    on = true;
    auto first = provider.poll();
    EXPECT_EQ(asked, 1);
}

// A player read every tick reports its position a little early or late: the same play is handed on once, and
// only a seek or the next track hands on again.
TEST(ActivityEngine, OnePlayIsHandedOnOnceWhateverItsPositionJitter)
{
    util::ManualClock clock;
    const qint64 playFrom = clock.nowMs();
    qint64 jitter = 0;
    qint64 seekedBy = 0;
    QString title = QStringLiteral("Song");
    auto media = std::make_shared<MediaActivityProvider>([] { return true; },
        [&]() -> QCoro::Task<std::optional<QVariantMap>> {
            // The position grows with the clock, so now - position stays at playFrom - jitter -
            // seekedBy however many periods pass. Only the two offsets can move the start.
            co_return reply({{"title", title}, {"positionMs", clock.nowMs() - playFrom + jitter + seekedBy}});
        },
        clock);
    QList<model::Activity> sent;
    ActivityService engine(
        {media}, [&](const model::Activity &a) { sent << a; }, clock);
    int ticks = 0;
    QObject::connect(&engine, &ActivityService::ticked, [&] { ++ticks; });
    engine.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, 1000));
    // Neighbouring reads differ by up to 100 ms here (50, then -50), and that must still count as
    // the same play.
    for (const qint64 j : {50, -50, 30, -20, 0, 49}) {
        jitter = j;
        const int want = ticks + 1;
        clock.advance(ActivityService::kPeriodMs);
        // Waits for the tick and not for an update, since no update is expected.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == want; }, 1000));
    }
    ASSERT_EQ(sent.size(), 1);
    const qint64 started = sent[0].startedAt;

    seekedBy = 60000; // a jump a minute ahead: a new start
    clock.advance(ActivityService::kPeriodMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() == 2; }, 1000));
    // The first update was sent with a jitter of 0 and the loop ended on 49, so the new start lies
    // 60049 ms before the old one.
    EXPECT_EQ(sent[1].startedAt, started - 60000 - jitter);

    title = QStringLiteral("Next song"); // the next track
    clock.advance(ActivityService::kPeriodMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() == 3; }, 1000));
    EXPECT_EQ(sent[2].title, title);
    engine.stop();
}
