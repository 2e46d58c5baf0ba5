/*
 * Records voice notes from a microphone or a test tone, and tracks the hold gesture of the
 * round-note button. VoiceRecorderController drives a MicFacility through the phases Idle,
 * Recording and Locked; pausing works only in Locked. Two self-renewing timers run beside the
 * recording, one sampling the level and one watching for a new second, and teardown() stops both
 * together with the elapsed-time watch. The microphone calls are coroutines, so the controller
 * checks after each wait that it still exists. CircleHoldController is a separate set of flags
 * with no recorder behind it.
 */
#include "features/capture/VoiceRecorder.h"

#include "features/capture/RecorderRules.h"
#include "services/capture/CaptureSources.h"
#include "services/capture/NoteRecorder.h"
#include "state/Detach.h"
#include "util/ClockSleep.h"

#include <QFile>

#include <algorithm>

namespace capture {

namespace {

// Each recording gets a NoteRecorder of its own, held from start() until stop() or discard().
// Without one, stop() gives no path, pause() and resume() give false and the level reads -100.
class CaptureMic : public MicFacility
{
public:
    explicit CaptureMic(bool synthetic)
        : m_synthetic(synthetic)
    { }

    QCoro::Task<bool> hasPermission() override { co_return m_synthetic || services::MicSource::available(); }

    QCoro::Task<bool> start() override
    {
        std::unique_ptr<services::PcmSource> source;
        if (m_synthetic)
            source = std::make_unique<services::ToneSource>();
        else
            source = std::make_unique<services::MicSource>();
        m_recorder = std::make_unique<services::NoteRecorder>(std::move(source), nullptr);
        // The recorder is also the context object, so the connection ends with it. The callback is
        // tested first because calling an empty std::function throws.
        QObject::connect(m_recorder.get(), &services::NoteRecorder::interrupted, m_recorder.get(), [this] {
            if (onInterrupted)
                onInterrupted();
        });
        const QString path = services::newRecordingPath(QStringLiteral("talvik_voice"), QStringLiteral("m4a"));
        // A recorder that has no path or did not start is dropped, so later calls see that nothing
        // is recording.
        if (path.isEmpty() || !m_recorder->start(path)) {
            m_recorder.reset();
            co_return false;
        }
        co_return true;
    }

    QCoro::Task<std::optional<QString>> stop() override
    {
        if (!m_recorder)
            co_return std::nullopt;
        // The recorder must outlive this wait, so it is reset only after the path has come back.
        auto path = co_await m_recorder->stop();
        m_recorder.reset();
        co_return path;
    }

    void discard() override
    {
        if (m_recorder)
            m_recorder->discard();
        m_recorder.reset();
    }

    QCoro::Task<bool> pause() override { co_return m_recorder && m_recorder->pause(); }
    QCoro::Task<bool> resume() override { co_return m_recorder && m_recorder->resume(); }
    double levelDbfs() const override { return m_recorder ? m_recorder->levelDbfs() : -100; }

private:
    bool m_synthetic;
    std::unique_ptr<services::NoteRecorder> m_recorder;
};

} // namespace

std::unique_ptr<MicFacility> createMic()
{
    return std::make_unique<CaptureMic>(qEnvironmentVariable("TALVIK_CAPTURE_SOURCE") == QStringLiteral("synthetic"));
}

VoiceRecorderController::VoiceRecorderController(QObject *parent)
    : VoiceRecorderController(createMic(), nullptr, parent)
{ }

VoiceRecorderController::VoiceRecorderController(std::unique_ptr<MicFacility> mic, util::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_mic(std::move(mic))
    , m_clock(clock ? clock : &util::Clock::system())
{
    m_mic->onInterrupted = [this] {
        // The system took the microphone: a held recording locks so the pause can be undone by hand.
        if (m_phase == Phase::Recording)
            lock();
        // pause() does nothing outside Locked, which is why lock() has to come first.
        pauseNow();
    };
}

VoiceRecorderController::~VoiceRecorderController()
{
    dispose();
}

// Sums the finished stretches and the one still running. After 5000 ms of recording, a 3000 ms
// pause and 2000 ms more, the base is 5000 and the result 7000.
qint64 VoiceRecorderController::elapsedMs() const
{
    return m_elapsedBase + (m_runningSince ? m_clock->nowMs() - *m_runningSince : 0);
}

QString VoiceRecorderController::durLabel() const
{
    return durationLabel(elapsedMs() / 1000);
}

// How far the time has moved towards the next level sample: 35 ms after the last one gives 0.5,
// and a late timer is held at 1.
double VoiceRecorderController::subFrac() const
{
    if (!m_lastSampleAt)
        return 0;
    return std::clamp(double(m_clock->nowMs() - *m_lastSampleAt) / kLevelMs, 0.0, 1.0);
}

void VoiceRecorderController::runWatch()
{
    if (!m_runningSince)
        m_runningSince = m_clock->nowMs();
    m_lastSampleAt = m_clock->nowMs();
}

// A second call adds nothing, because the first clears m_runningSince; stopping a paused recording
// relies on this.
void VoiceRecorderController::stopWatch()
{
    if (m_runningSince)
        m_elapsedBase += m_clock->nowMs() - *m_runningSince;
    m_runningSince.reset();
    m_lastSampleAt.reset();
}

QCoro::Task<bool> VoiceRecorderController::start()
{
    if (m_phase != Phase::Idle || m_starting)
        co_return false;
    // The phase stays Idle until the microphone runs, so this flag is what turns away a second
    // start() during the waits.
    m_starting = true;
    QPointer self(this);
    bool granted = false;
    try {
        granted = co_await m_mic->hasPermission();
    } catch (...) {
        // A permission check that throws counts as a refusal.
        granted = false;
    }
    if (!self)
        co_return false;
    if (!granted) {
        m_starting = false;
        co_return false;
    }
    const bool started = co_await m_mic->start();
    if (!self)
        co_return false;
    m_starting = false;
    if (!started)
        co_return false;
    m_levels.clear();
    m_elapsedBase = 0;
    m_runningSince.reset();
    runWatch();
    m_phase = Phase::Recording;
    m_paused = false;
    armLevel();
    m_lastSecond = 0;
    startTick();
    emit changed();
    co_return true;
}

void VoiceRecorderController::armLevel()
{
    m_level.cancel();
    m_level = m_clock->after(kLevelMs, this, [this] {
        m_levels.push_back(levelFromDbfs(m_mic->levelDbfs()));
        m_lastSampleAt = m_clock->nowMs();
        // The timer fires once and is armed again before the signal, so a listener that ends the
        // recording cancels the new one too.
        armLevel();
        emit changed();
    });
}

void VoiceRecorderController::startTick()
{
    m_tick.cancel();
    m_tick = m_clock->after(kTickMs, this, [this] {
        const qint64 second = elapsedMs() / 1000;
        startTick();
        // The check runs every 200 ms, but listeners hear of it only when the whole second
        // changes, as from 800 ms (0) to 1000 ms (1).
        if (second != m_lastSecond) {
            m_lastSecond = second;
            emit changed();
        }
    });
}

void VoiceRecorderController::teardown()
{
    m_tick.cancel();
    m_level.cancel();
    stopWatch();
}

QCoro::Task<std::optional<VoiceResult>> VoiceRecorderController::stop(bool discard)
{
    if (m_phase == Phase::Idle)
        co_return std::nullopt;
    QPointer self(this);
    // Whole seconds are rounded down but never below one: 400 ms counts as 1 and 2900 ms as 2. The
    // 180 ms tail below is not counted.
    const qint64 seconds = std::max<qint64>(1, elapsedMs() / 1000);
    VoiceResult result;
    result.dur = durationLabel(seconds);
    result.wave = downsampleWave(m_levels);
    teardown();
    if (discard) {
        m_mic->discard();
    } else {
        // The last sound still on its way reaches the file.
        util::ClockSleep tail(*m_clock, kTailMs);
        co_await tail;
        if (!self)
            co_return std::nullopt;
        result.path = co_await m_mic->stop();
        if (!self)
            co_return std::nullopt;
    }
    m_phase = Phase::Idle;
    m_paused = false;
    emit changed();
    if (discard)
        co_return std::nullopt;
    co_return result;
}

void VoiceRecorderController::lock()
{
    if (m_phase != Phase::Recording)
        return;
    m_phase = Phase::Locked;
    emit changed();
}

QCoro::Task<> VoiceRecorderController::pause()
{
    if (m_phase != Phase::Locked || m_paused)
        co_return;
    QPointer self(this);
    const bool ok = co_await m_mic->pause();
    // The phase may have changed during the wait. A refused pause leaves the timers running, since
    // the recording goes on.
    if (!self || !ok || m_phase != Phase::Locked)
        co_return;
    teardown();
    m_paused = true;
    emit changed();
}

QCoro::Task<> VoiceRecorderController::resume()
{
    if (m_phase != Phase::Locked || !m_paused)
        co_return;
    QPointer self(this);
    const bool ok = co_await m_mic->resume();
    if (!self || !ok || m_phase != Phase::Locked)
        co_return;
    runWatch();
    armLevel();
    startTick();
    m_paused = false;
    emit changed();
}

void VoiceRecorderController::pauseNow()
{
    state::detach(pause(), QStringLiteral("VoiceRecorder"));
}

void VoiceRecorderController::resumeNow()
{
    state::detach(resume(), QStringLiteral("VoiceRecorder"));
}

void VoiceRecorderController::dispose()
{
    teardown();
    if (m_phase != Phase::Idle) {
        // Abandoned without a result: nothing is kept of it.
        m_mic->discard();
        // Back in Idle, a repeated dispose() does not discard again.
        m_phase = Phase::Idle;
    }
}

void CircleHoldController::update(double progress)
{
    if (m_locked || m_cancelled || m_finished)
        return;
    m_progress = progress;
    // Reaching 1 locks the hold, and later updates are ignored: 0.4 only moves the slide, 1.0 ends
    // it.
    if (progress >= 1)
        m_locked = true;
    emit changed();
}

void CircleHoldController::cancelNow()
{
    if (m_cancelled || m_finished)
        return;
    m_cancelled = true;
    emit changed();
}

// Ends only a hold that has not locked; finishNow() also ends a locked one.
void CircleHoldController::finish()
{
    if (m_locked || m_cancelled || m_finished)
        return;
    m_finished = true;
    emit changed();
}

void CircleHoldController::finishNow()
{
    if (m_cancelled || m_finished)
        return;
    m_finished = true;
    emit changed();
}

void CircleHoldController::pauseToggle()
{
    if (!m_locked)
        return;
    m_paused = !m_paused;
    emit changed();
}

void CircleHoldController::tick(const QString &label)
{
    m_elapsedLabel = label;
    emit changed();
}

void CircleHoldController::becomeLocked()
{
    // finish() may already have ended the short hold, so its flag is cleared. Listeners learn of
    // the lock with the next changed(), for example from tick().
    m_finished = false;
    m_locked = true;
}

} // namespace capture
