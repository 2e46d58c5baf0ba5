// Call figures on loopback against the local room service, with test media sources:
//   set-up      from `connect` to both sides hearing each other (median of several calls)
//   latency     mouth to ear: the tone unmuted on one side until its sound plays on the other
//   cpu         an audio-only call, process CPU per side (both sides run in this process)
//   room        five participants with sound for --minutes, resident memory sampled
// Usage: callbench [--minutes N] [--calls N]
#include "services/rtc/RoomClient.h"
#include "services/rtc/RtcTesting.h"
#include "support/Goals.h"
#include "support/LocalRoomService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <qcorotask.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The first moment each remote track's sound rose above a level after `arm`.
class Ears
{
public:
    // Installs the tap that feeds both maps. Each block adds to its track's sample count whatever
    // its loudness, while the time is stored only for the first block above the level once armed.
    // The level is RMS over full scale: a block of constant 3277 gives about 0.1 and passes 0.05,
    // and an empty block counts as 0. The mutex covers the maps because the tap and the readers
    // may be on different threads.
    Ears()
    {
        rtc::setAudioTap([this](const QString &sid, const int16_t *samples, int count) {
            double sum = 0;
            for (int i = 0; i < count; ++i)
                sum += double(samples[i]) * samples[i];
            const double level = count > 0 ? std::sqrt(sum / count) / 32768.0 : 0;
            std::lock_guard lock(m_mutex);
            m_samples[sid] += count;
            if (level > 0.05 && m_armed && !m_heard.count(sid))
                m_heard[sid] = Clock::now();
        });
    }
    // The tap captures this, so it has to be removed before the maps and the mutex go away.
    ~Ears() { rtc::setAudioTap({}); }
    // Forgets earlier times so the next loud block counts as the first. Sample counts are kept.
    void arm()
    {
        std::lock_guard lock(m_mutex);
        m_heard.clear();
        m_armed = true;
    }
    std::optional<Clock::time_point> heard(const QString &sid)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_heard.find(sid);
        return it == m_heard.end() ? std::nullopt : std::optional(it->second);
    }
    qint64 samples(const QString &sid)
    {
        std::lock_guard lock(m_mutex);
        // Indexing adds a zero entry for an unknown track, which is why tracksHeard() counts only
        // entries above zero.
        return m_samples[sid];
    }
    size_t tracksHeard()
    {
        std::lock_guard lock(m_mutex);
        size_t n = 0;
        for (const auto &[sid, count] : m_samples)
            n += count > 0 ? 1 : 0;
        return n;
    }
    // Clears counts and times but leaves the armed state as it is.
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_samples.clear();
        m_heard.clear();
    }

private:
    std::mutex m_mutex;
    std::map<QString, qint64> m_samples;
    std::map<QString, Clock::time_point> m_heard;
    bool m_armed = false;
};

template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Polls done() about every 2 ms while the event loop runs, so coroutines and signals go on
// meanwhile. The condition is checked once more at the end, so one that comes true right at the
// timeout still counts.
bool spin(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Runs the loop for `ms` without polling, so the waiting itself costs no CPU.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The sid of the first audio track that room sees from this participant, or an empty string while
// the participant or the track is not yet known there. Callers poll it for that reason.
QString audioSid(rtc::Room &room, const QString &identity)
{
    for (rtc::Participant *p : room.remoteParticipants())
        if (p->identity() == identity && !p->audioPublications().isEmpty())
            return p->audioPublications().first()->sid();
    return {};
}

// User plus system time of all threads in the process, so media threads are included, and both
// sides of a call.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Resident memory in MB of the given process, or of this one for pid 0. The kernel reports kB:
// "VmRSS: 20480 kB" gives 20. An unreadable file gives 0.
double rssMb(qint64 pid = 0)
{
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Takes the values by copy because it sorts them. An even count gives the upper of the two middle
// values: ten samples return the sixth smallest.
double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// Runs the three parts in order and returns 1 when the media stack, the room service, the latency
// call or a participant of the large room fails. A set-up call that fails is only reported and
// left out of the median, and a missed goal does not change the exit code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int minutes = 5;
    int calls = 5;
    const QStringList args = app.arguments();
    // Stopping one short of the end keeps args[i + 1] valid, so a flag given last without a value
    // is ignored.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--minutes"))
            minutes = args[i + 1].toInt();
        if (args[i] == QLatin1String("--calls"))
            calls = args[i + 1].toInt();
    }
    rtc::useTestSources(true);
    if (!rtc::initialize()) {
        std::fprintf(stderr, "callbench: the media stack is missing\n");
        return 1;
    }
    testsupport::LocalRoomService service;
    // start() is tried only when no reason against it was found.
    if (const QString why = testsupport::LocalRoomService::unavailableReason(); !why.isEmpty() || !service.start()) {
        std::fprintf(stderr, "callbench: no room service: %s %s\n", qPrintable(why), qPrintable(service.error()));
        return 1;
    }
    Ears ears;
    const QString url = service.url();

    // Set-up: both connect and publish at once; done when each hears the other.
    std::vector<double> setups;
    for (int i = 0; i < calls; ++i) {
        ears.reset();
        // A room name of its own keeps each call apart from the participants of the one before.
        const QString room = QStringLiteral("setup-%1").arg(i);
        auto a = rtc::createRoom({});
        auto b = rtc::createRoom({});
        QElapsedTimer timer;
        timer.start();
        // A QCoro task starts running when it is called, so both sides are already connecting
        // before the first await below. The lambda must outlive its tasks, as they reach its
        // captures through it.
        auto join = [&](rtc::Room &r, const QString &who) -> QCoro::Task<bool> {
            const auto connected = co_await r.connect(url, service.token(who, room));
            if (!connected.ok())
                co_return false;
            co_return (co_await r.localParticipant()->setMicrophoneEnabled(true, {})).ok();
        };
        auto ta = join(*a, QStringLiteral("a"));
        auto tb = join(*b, QStringLiteral("b"));
        const bool ok = await(std::move(ta)) && await(std::move(tb));
        const bool heard = ok
            && spin(
                [&] {
                    const QString sa = audioSid(*b, QStringLiteral("a"));
                    const QString sb = audioSid(*a, QStringLiteral("b"));
                    // Each side must see the other's track and have received samples from it;
                    // being connected is not enough.
                    return !sa.isEmpty() && !sb.isEmpty() && ears.samples(sa) > 0 && ears.samples(sb) > 0;
                },
                10000);
        if (heard)
            setups.push_back(double(timer.elapsed()));
        else
            std::fprintf(stderr, "callbench: call %d did not set up\n", i);
        await(a->disconnect());
        await(b->disconnect());
        idle(300);
    }
    std::printf("callbench: setup_ms median=%.0f max=%.0f calls=%zu (goal <= 1500)\n", median(setups),
        setups.empty() ? NAN : *std::max_element(setups.begin(), setups.end()), setups.size());
    benchfig::goal("call setup, median", setups.empty() ? NAN : median(setups), 1500);

    // Latency and CPU on one audio-only call.
    {
        auto a = rtc::createRoom({});
        auto b = rtc::createRoom({});
        const QString room = QStringLiteral("latency");
        if (!await(a->connect(url, service.token(QStringLiteral("a"), room))).ok()
            || !await(b->connect(url, service.token(QStringLiteral("b"), room))).ok()
            || !await(a->localParticipant()->setMicrophoneEnabled(true, {})).ok()
            || !await(b->localParticipant()->setMicrophoneEnabled(true, {})).ok()) {
            std::fprintf(stderr, "callbench: the latency call did not connect\n");
            return 1;
        }
        spin([&] { return !audioSid(*b, QStringLiteral("a")).isEmpty(); }, 5000);
        const QString sid = audioSid(*b, QStringLiteral("a"));
        std::vector<double> latencies;
        for (int i = 0; i < 10; ++i) {
            await(a->localParticipant()->setMicrophoneEnabled(false, {}));
            idle(700); // the decoder's concealment fades out
            // Armed only after the pause and before unmuting, so the tail of the previous tone
            // cannot be taken for the new one.
            ears.arm();
            const auto spoke = Clock::now();
            await(a->localParticipant()->setMicrophoneEnabled(true, {}));
            // The tap stamps the time itself, so the polling step of spin() does not add to the
            // latency. A round that hears nothing within 3 s adds no sample.
            if (spin([&] { return ears.heard(sid).has_value(); }, 3000))
                latencies.push_back(std::chrono::duration<double, std::milli>(*ears.heard(sid) - spoke).count());
        }
        std::printf("callbench: mouth_to_ear_ms median=%.0f samples=%zu (wanted <= 150)\n", median(latencies),
            latencies.size());

        idle(1000);
        const double cpuStart = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        idle(10000);
        // Both microphones are still on here. CPU seconds over wall seconds: 1.2 s used in 10 s is
        // 12% for both sides, so 6% for each.
        const double cpu = (cpuSeconds() - cpuStart) / (wall.elapsed() / 1000.0) * 100.0;
        std::printf("callbench: audio_call_cpu_percent per_side=%.1f both=%.1f (goal <= 10 per side)\n", cpu / 2, cpu);
        benchfig::goal("audio call CPU per side", cpu / 2, 10, "%");
        await(a->disconnect());
        await(b->disconnect());
    }

    // Five participants, all with sound, for the given minutes.
    {
        // Owns the rooms, so all five stay joined until the disconnects at the end.
        std::vector<std::unique_ptr<rtc::Room>> rooms;
        for (int i = 0; i < 5; ++i) {
            auto r = rtc::createRoom({});
            const QString who = QStringLiteral("p%1").arg(i);
            if (!await(r->connect(url, service.token(who, QStringLiteral("five")))).ok()
                || !await(r->localParticipant()->setMicrophoneEnabled(true, {})).ok()) {
                std::fprintf(stderr, "callbench: participant %d did not join\n", i);
                return 1;
            }
            rooms.push_back(std::move(r));
        }
        // Drops the counts of the earlier calls, whose tracks would otherwise be counted among the
        // five.
        ears.reset();
        spin([&] { return ears.tracksHeard() >= 5; }, 15000); // each track is heard by four, under one sid
        idle(20000); // warm-up: buffers and caches reach their size
        const double startRss = rssMb();
        const double startSfu = rssMb(service.pid());
        double peak = startRss;
        const auto end = Clock::now() + std::chrono::minutes(minutes);
        // Memory is read every 10 s, so the last step may run past the end by up to that long.
        // With 0 minutes the loop is skipped and the peak stays at the start value.
        while (Clock::now() < end) {
            idle(10000);
            peak = std::max(peak, rssMb());
        }
        const double endRss = rssMb();
        std::printf("callbench: five_room minutes=%d tracks_heard=%zu client_rss_mb start=%.1f end=%.1f peak=%.1f "
                    "growth=%.1f service_rss_mb start=%.1f end=%.1f\n",
            minutes, ears.tracksHeard(), startRss, endRss, peak, endRss - startRss, startSfu, rssMb(service.pid()));
        for (auto &r : rooms)
            await(r->disconnect());
    }
    return 0;
}
