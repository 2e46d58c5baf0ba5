/*
 * Runs a record-then-play cycle as a small state machine, with timers ending both phases and all
 * device work going through replaceable ports. Starting moves idle to recording; the record timer
 * launches the playBack coroutine, which moves to playing and starts the wait timer, and finish
 * returns to idle. The file's path is held from a successful start until finish or the destructor
 * removes the file. Coroutines can outlive the object, so they check for it after each wait.
 */
#include "features/settings/EchoTest.h"

#include "services/capture/CaptureSources.h"
#include "services/capture/NoteRecorder.h"
#include "services/playback/MpvPlayer.h"

#include <QFile>

#include <qcoro/qcorosignal.h>

namespace settings {

EchoTest::EchoTest(QObject *parent)
    : QObject(parent)
    , m_ports(realPorts())
{
    m_recordTimer.setSingleShot(true);
    m_waitTimer.setSingleShot(true);
    connect(&m_recordTimer, &QTimer::timeout, this, [this] {
        auto running = playBack();
        Q_UNUSED(running); // guarded by a liveness check after each wait
    });
    connect(&m_waitTimer, &QTimer::timeout, this, &EchoTest::finish);
}

EchoTest::~EchoTest()
{
    // Stopped first, so that neither phase can advance during teardown; after that only the port
    // matching the current state is called.
    m_recordTimer.stop();
    m_waitTimer.stop();
    if (m_state == QLatin1String("recording") && m_ports.discardRecording)
        m_ports.discardRecording();
    if (m_state == QLatin1String("playing") && m_ports.stopPlayback)
        m_ports.stopPlayback();
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

int EchoTest::playbackWaitMs(std::optional<double> durationSeconds)
{
    // Zero and negative durations count as unknown and give 6000 ms, while 2.5 s gives 2800 ms.
    if (!durationSeconds || *durationSeconds <= 0)
        return kUnknownWaitMs;
    return int(*durationSeconds * 1000.0) + 300;
}

void EchoTest::start()
{
    if (m_state != QLatin1String("idle"))
        return;
    // An unset permission port counts as a refusal, and the state stays idle.
    if (!m_ports.permitted || !m_ports.permitted())
        return;
    const QString path = m_ports.newPath ? m_ports.newPath() : QString();
    if (path.isEmpty() || !m_ports.startRecording(path)) {
        // A failed start may have left a file behind, and m_path doesn't hold it yet, so it is
        // removed here.
        if (!path.isEmpty())
            QFile::remove(path);
        setState(QStringLiteral("idle"));
        return;
    }
    m_path = path;
    setState(QStringLiteral("recording"));
    // The scale shortens the real wait: 0.1 turns 5000 ms into 500 ms.
    m_recordTimer.start(int(kRecordMs * m_scale));
}

QCoro::Task<> EchoTest::playBack()
{
    QPointer self(this);
    // The state remains "recording" while the recorder closes its file, so a tap during this wait
    // is still ignored.
    const std::optional<QString> file = co_await m_ports.stopRecording();
    if (!self)
        co_return;
    if (!file) {
        finish();
        co_return;
    }
    setState(QStringLiteral("playing"));
    const std::optional<double> duration = co_await m_ports.play(*file);
    // The object is tested first because m_state belongs to it.
    if (!self || m_state != QLatin1String("playing"))
        co_return;
    m_waitTimer.start(int(playbackWaitMs(duration) * m_scale));
}

void EchoTest::finish()
{
    // Also reached from playBack when no file came back; the state is then still "recording" and
    // there is no playback to stop.
    if (m_state == QLatin1String("playing") && m_ports.stopPlayback)
        m_ports.stopPlayback();
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
    setState(QStringLiteral("idle"));
}

void EchoTest::setState(const QString &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

namespace {

// The microphone recorder and the player behind the real ports; shared by the port functions and the
// coroutines they start, so a coroutine still waiting when the test goes away touches nothing freed.
struct Devices
{
    std::unique_ptr<services::NoteRecorder> recorder;
    std::unique_ptr<services::MpvPlayer> player;
};

QCoro::Task<std::optional<QString>> stopRecorder(std::shared_ptr<Devices> devices)
{
    if (!devices->recorder)
        co_return std::nullopt;
    auto result = co_await devices->recorder->stop();
    devices->recorder.reset();
    co_return result;
}

QCoro::Task<std::optional<double>> playFile(std::shared_ptr<Devices> devices, QString path)
{
    devices->player
        = services::MpvPlayer::create({{"terminal", "no"}, {"config", "no"}, {"video", "no"}, {"load-scripts", "no"}});
    if (!devices->player)
        co_return std::nullopt;
    // stopPlayback can destroy the player during a wait, and the guarded pointer then turns null.
    QPointer<services::MpvPlayer> player = devices->player.get();
    auto duration = std::make_shared<std::optional<double>>();
    QTimer limit; // ends the wait for a duration after 2 s, or at once when one arrives
    limit.setSingleShot(true);
    // Connected before opening, so a duration reported while the file opens isn't missed. The
    // timer is the connection's context, so the connection ends with this coroutine's frame,
    // before the captured reference could dangle.
    QObject::connect(player, &services::MpvPlayer::durationChanged, &limit, [duration, &limit](double seconds) {
        if (seconds > 0 && !*duration) {
            *duration = seconds;
            // Restarting with 0 replaces a running 2 s wait, which then ends on the next pass of
            // the event loop.
            limit.start(0);
        }
    });
    const bool opened = co_await player->open(path);
    if (!opened || !player)
        co_return std::nullopt;
    // A duration that arrived during opening skips the wait altogether.
    if (!*duration) {
        limit.start(2000);
        co_await qCoro(&limit, &QTimer::timeout);
    }
    co_return *duration;
}

} // namespace

EchoTest::Ports EchoTest::realPorts()
{
    // Each port that drives a device captures this same pointer, so the recorder made by
    // startRecording is the one that stopRecording and discardRecording find.
    auto devices = std::make_shared<Devices>();
    Ports ports;
    ports.permitted = [] { return services::MicSource::available(); };
    ports.newPath = [] { return services::newRecordingPath(QStringLiteral("echo_test"), QStringLiteral("m4a")); };
    ports.startRecording = [devices](const QString &path) {
        devices->recorder = std::make_unique<services::NoteRecorder>(std::make_unique<services::MicSource>(), nullptr);
        if (devices->recorder->start(path))
            return true;
        devices->recorder.reset();
        return false;
    };
    ports.stopRecording = [devices] { return stopRecorder(devices); };
    ports.discardRecording = [devices] {
        if (devices->recorder)
            devices->recorder->discard();
        devices->recorder.reset();
    };
    ports.play = [devices](QString path) { return playFile(devices, std::move(path)); };
    ports.stopPlayback = [devices] {
        if (devices->player)
            devices->player->halt();
        devices->player.reset();
    };
    return ports;
}

} // namespace settings
