#pragma once

#include "services/capture/CaptureSources.h"
#include "services/capture/NoteEncoder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

namespace services {

// A fresh file for a recording in the user's private recordings folder (0700), created exclusively under a
// unique name ("<prefix>_<ms>_<random>.<ext>"); empty when none could be made.
QString newRecordingPath(const QString &prefix, const QString &ext);
// The private folder itself (tests and clean-up).
QString recordingsFolder();

// Writes a photo as JPEG at the given quality; false when it could not be written.
bool writeJpeg(const QImage &image, const QString &path, int quality = 90);

// One note being recorded: sound from a PcmSource and, for a round note, pictures from a FrameSource, encoded
// on a thread of its own so the window's loop never waits for the encoder. Paused time is not part of the
// note: the sources stop and the picture clock stands still.
class NoteRecorder : public QObject
{
    Q_OBJECT
public:
    NoteRecorder(std::unique_ptr<PcmSource> audio, std::unique_ptr<FrameSource> video,
        NoteEncoder::VideoFormat format = {}, QObject *parent = nullptr);
    ~NoteRecorder() override;

    // Opens the file and starts the sources; false (and nothing left running) when any step fails.
    bool start(const QString &path);
    // Completes the file; its path, or none when it could not be completed (the broken file is removed).
    QCoro::Task<std::optional<QString>> stop();
    // Ends without a file: the recording is removed.
    void discard();
    bool pause();
    bool resume();

    bool recording() const { return m_running; }
    bool paused() const { return m_paused; }
    // The loudness of the latest block of sound, in dBFS.
    double levelDbfs() const { return m_level; }
    QString path() const { return m_path; }
    // Sound seconds received so far (0 without sound).
    double seconds() const;

signals:
    // The system interrupted the input; the recording has been paused.
    void interrupted();
    // The encoder thread completed the file (or failed to).
    void encoded(bool ok);

private:
    class Worker;
    void onSamples(const QByteArray &block);
    void onFrame(const QImage &image);

    std::unique_ptr<PcmSource> m_audio;
    std::unique_ptr<FrameSource> m_video;
    NoteEncoder::VideoFormat m_format;
    QThread m_thread;
    Worker *m_worker = nullptr;
    QString m_path;
    bool m_running = false;
    bool m_paused = false;
    double m_level = -std::numeric_limits<double>::infinity();
    QElapsedTimer m_clock;
    qint64 m_pausedMs = 0;
    qint64 m_pausedAt = 0;
    std::atomic<bool> m_frameQueued = false;
    qint64 m_samples = 0;
    int m_rate = 44100;
};

} // namespace services
