#pragma once

#include "util/Clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace capture {

// The microphone as the voice recorder uses it; the window's one is CaptureMic (the system's default input
// through the capture layer), tests plug in a scripted one.
class MicFacility
{
public:
    virtual ~MicFacility() = default;
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts recording into a fresh private file of its own.
    virtual QCoro::Task<bool> start() = 0;
    // The completed file, or none when it could not be written.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    // Ends the recording and removes its file.
    virtual void discard() = 0;
    virtual QCoro::Task<bool> pause() = 0;
    virtual QCoro::Task<bool> resume() = 0;
    // The loudness of the latest sound, in dBFS.
    virtual double levelDbfs() const = 0;
    // Called when the system interrupts the input (the recording is then to pause).
    std::function<void()> onInterrupted;
};

// The capture layer's microphone; a generated tone instead when TALVIK_CAPTURE_SOURCE is "synthetic" (machines
// without a microphone: the application tests and the benchmark).
std::unique_ptr<MicFacility> createMic();

struct VoiceResult
{
    std::optional<QString> path;
    QString dur;
    QList<double> wave;
};

// Records a voice note: AAC into a private file, the input level every 70 ms, the elapsed time without
// paused stretches, and on stop the path, the "m:ss" label and 34 waveform bars.
class VoiceRecorderController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int phase READ phaseValue NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(QString durLabel READ durLabel NOTIFY changed)
    Q_PROPERTY(QList<double> levels READ levels NOTIFY changed)
    Q_PROPERTY(double subFrac READ subFrac NOTIFY changed)
    Q_PROPERTY(qint64 elapsedMs READ elapsedMs NOTIFY changed)
public:
    enum class Phase { Idle, Recording, Locked };
    Q_ENUM(Phase)

    explicit VoiceRecorderController(QObject *parent = nullptr);
    VoiceRecorderController(std::unique_ptr<MicFacility> mic, util::Clock *clock, QObject *parent = nullptr);
    ~VoiceRecorderController() override;

    QCoro::Task<bool> start();
    QCoro::Task<std::optional<VoiceResult>> stop(bool discard);
    Q_INVOKABLE void lock();
    QCoro::Task<> pause();
    QCoro::Task<> resume();
    Q_INVOKABLE void pauseNow();
    Q_INVOKABLE void resumeNow();
    void dispose();

    Phase phase() const { return m_phase; }
    int phaseValue() const { return int(m_phase); }
    bool paused() const { return m_paused; }
    qint64 elapsedMs() const;
    QString durLabel() const;
    const QList<double> &levels() const { return m_levels; }
    double subFrac() const;

    static constexpr int kLevelMs = 70;
    static constexpr int kTickMs = 200;
    static constexpr int kTailMs = 180;

signals:
    void changed();

private:
    void startTick();
    void armLevel();
    void teardown();
    void runWatch();
    void stopWatch();

    std::unique_ptr<MicFacility> m_mic;
    util::Clock *m_clock;
    Phase m_phase = Phase::Idle;
    bool m_paused = false;
    bool m_starting = false;
    QList<double> m_levels;
    qint64 m_elapsedBase = 0;
    std::optional<qint64> m_runningSince;
    std::optional<qint64> m_lastSampleAt;
    qint64 m_lastSecond = 0;
    util::TimerHandle m_tick;
    util::TimerHandle m_level;
};

// One press-and-hold of the round-note button: the slide towards the lock and how the hold ended.
class CircleHoldController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool cancelled READ cancelled NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(QString elapsedLabel READ elapsedLabel NOTIFY changed)
    Q_PROPERTY(bool holding READ holding NOTIFY changed)
public:
    using QObject::QObject;

    double progress() const { return m_progress; }
    bool locked() const { return m_locked; }
    bool cancelled() const { return m_cancelled; }
    bool finished() const { return m_finished; }
    bool paused() const { return m_paused; }
    QString elapsedLabel() const { return m_elapsedLabel; }
    bool holding() const { return !m_locked && !m_cancelled && !m_finished; }

    Q_INVOKABLE void update(double progress);
    Q_INVOKABLE void cancelNow();
    Q_INVOKABLE void finish();
    Q_INVOKABLE void finishNow();
    Q_INVOKABLE void pauseToggle();
    void tick(const QString &label);
    // A short hold turns into a locked one without a notification of its own.
    void becomeLocked();

signals:
    void changed();

private:
    double m_progress = 0;
    bool m_locked = false;
    bool m_cancelled = false;
    bool m_finished = false;
    bool m_paused = false;
    QString m_elapsedLabel = QStringLiteral("0:00");
};

} // namespace capture
