/*
 * Connects the sound and picture sources, which live on the recorder's thread, to an encoder that
 * is touched only by calls posted to m_thread. Source signals reach onSamples() and onFrame(),
 * which drop their input unless the note is running and not paused, and otherwise queue it for the
 * Worker. The queue keeps its order, so the finish posted by stop() runs after the sound and
 * pictures posted before it. start() and discard() instead block until the encoder has opened or
 * closed the file. The free functions at the top make the private file and write photos.
 */
#include "services/capture/NoteRecorder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <qcoro/qcorosignal.h>

namespace services {

namespace {

// Resumes on a later pass of the loop: the awaiting code may then delete the recorder whose signal woke it.
struct NextTurn
{
    QObject *context;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QMetaObject::invokeMethod(
            context, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

} // namespace

QString recordingsFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache/talvik");
    return base + QStringLiteral("/recordings");
}

// Returns the path of an empty file that already exists, which reserves the name for the encoder.
// With prefix "note", ext "m4a", 5000 ms and a random value of 42 the name is
// note_5000_000000000000002a.m4a.
QString newRecordingPath(const QString &prefix, const QString &ext)
{
    const QString folder = recordingsFolder();
    if (!QDir().mkpath(folder))
        return {};
    // Only the user reads what the microphone and camera took.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = QStringLiteral("%1/%2_%3_%4.%5")
                                 .arg(folder, prefix)
                                 .arg(QDateTime::currentMSecsSinceEpoch())
                                 .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                                 .arg(ext);
        QFile file(path);
        // NewOnly makes the open fail when the name exists, so an existing recording is not
        // overwritten; the next attempt draws a new name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return path;
        }
    }
    return {};
}

bool writeJpeg(const QImage &image, const QString &path, int quality)
{
    if (image.isNull())
        return false;
    QImageWriter writer(path, "jpeg");
    writer.setQuality(quality);
    // RGB32 has no alpha channel, matching JPEG, which cannot store one.
    return writer.write(image.convertToFormat(QImage::Format_RGB32));
}

// Lives on the recorder's thread and owns the encoder there.
class NoteRecorder::Worker : public QObject
{
    Q_OBJECT
public:
    NoteEncoder encoder;
    std::atomic<bool> *frameQueued = nullptr;

    void audio(const QByteArray &block)
    {
        encoder.writeAudio(reinterpret_cast<const int16_t *>(block.constData()), int(block.size() / 4));
    }
    void audioAny(const QByteArray &block, int channels)
    {
        // Two bytes per sample times the channels gives the bytes per frame: 1920 bytes are 960
        // mono frames or 480 stereo ones. The lower bound of 1 prevents a division by zero.
        encoder.writeAudio(
            reinterpret_cast<const int16_t *>(block.constData()), int(block.size() / (2 * std::max(1, channels))));
    }
    void video(const QImage &image, qint64 ms)
    {
        encoder.writeVideo(image, ms);
        // Cleared only after the encoder is done with the picture, so at most one picture is
        // waiting or being encoded.
        frameQueued->store(false);
    }
    void finish()
    {
        const bool ok = encoder.finish();
        emit finished(ok);
    }

signals:
    void finished(bool ok);
};

NoteRecorder::NoteRecorder(std::unique_ptr<PcmSource> audio, std::unique_ptr<FrameSource> video,
    NoteEncoder::VideoFormat format, QObject *parent)
    : QObject(parent)
    , m_audio(std::move(audio))
    , m_video(std::move(video))
    , m_format(format)
{
    m_thread.setObjectName(QStringLiteral("note-encoder"));
    m_worker = new Worker;
    m_worker->frameQueued = &m_frameQueued;
    m_worker->moveToThread(&m_thread);
    // The worker belongs to m_thread, so it is deleted there as the thread ends, and its encoder
    // with it.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &Worker::finished, this, &NoteRecorder::encoded, Qt::QueuedConnection);
    m_thread.start();
    if (m_audio) {
        connect(m_audio.get(), &PcmSource::samples, this, &NoteRecorder::onSamples);
        // Listeners hear of the interruption only after pause() has succeeded, so they find
        // paused() already true.
        connect(m_audio.get(), &PcmSource::interrupted, this, [this] {
            if (m_running && !m_paused && pause())
                emit interrupted();
        });
    }
    if (m_video)
        connect(m_video.get(), &FrameSource::frame, this, &NoteRecorder::onFrame);
}

NoteRecorder::~NoteRecorder()
{
    // discard() waits for a call run by the worker, so it has to come before the thread's loop is
    // told to quit.
    if (m_running)
        discard();
    m_thread.quit();
    // The worker holds a pointer to m_frameQueued, so the thread must have ended before the
    // members go.
    m_thread.wait();
}

bool NoteRecorder::start(const QString &path)
{
    if (m_running || path.isEmpty())
        return false;
    m_path = path;
    std::optional<PcmFormat> audio;
    if (m_audio) {
        audio = m_audio->format();
        m_rate = audio->sampleRate;
    }
    std::optional<NoteEncoder::VideoFormat> video;
    if (m_video)
        video = m_format;
    bool opened = false;
    // Blocking keeps the locals captured by reference alive and has `opened` set before it is
    // read. Calling this from the encoder thread itself would deadlock.
    QMetaObject::invokeMethod(
        m_worker, [&] { opened = m_worker->encoder.open(path, audio, video, nullptr); }, Qt::BlockingQueuedConnection);
    if (!opened) {
        QFile::remove(path);
        return false;
    }
    m_samples = 0;
    m_pausedMs = 0;
    m_clock.start();
    // If the sound fails to start, the pictures are not started at all, yet both sources are told
    // to stop.
    if ((m_audio && !m_audio->start()) || (m_video && !m_video->start())) {
        if (m_audio)
            m_audio->stop();
        if (m_video)
            m_video->stop();
        QMetaObject::invokeMethod(
            m_worker, [w = m_worker] { w->encoder.abandon(); }, Qt::BlockingQueuedConnection);
        QFile::remove(path);
        return false;
    }
    if (m_audio) // a source with a fixed rate may report it only once started
        m_rate = m_audio->format().sampleRate;
    // Set last: anything a source delivers from within its start() is dropped by the handlers.
    m_running = true;
    m_paused = false;
    return true;
}

void NoteRecorder::onSamples(const QByteArray &block)
{
    if (!m_running || m_paused)
        return;
    const int channels = m_audio->format().channels;
    m_level = pcmDbfs(reinterpret_cast<const int16_t *>(block.constData()), int(block.size() / 2));
    // Counts frames, not single samples, so seconds() does not depend on the channel count: 3840
    // stereo bytes are 960 frames, or 0.02 s at 48000 Hz.
    m_samples += block.size() / (2 * std::max(1, channels));
    QMetaObject::invokeMethod(m_worker, [w = m_worker, block, channels] { w->audioAny(block, channels); });
}

void NoteRecorder::onFrame(const QImage &image)
{
    if (!m_running || m_paused)
        return;
    // The encoder takes one picture at a time; a picture arriving while one waits is left out rather than
    // piling up in memory.
    if (m_frameQueued.exchange(true))
        return;
    const qint64 ms = m_clock.elapsed() - m_pausedMs;
    QMetaObject::invokeMethod(m_worker, [w = m_worker, image, ms] { w->video(image, ms); });
}

double NoteRecorder::seconds() const
{
    return m_rate > 0 ? double(m_samples) / m_rate : 0;
}

bool NoteRecorder::pause()
{
    if (!m_running || m_paused)
        return false;
    // The sound goes first because it can refuse; then nothing has changed and the recording runs
    // on.
    if (m_audio && !m_audio->pause())
        return false;
    if (m_video)
        m_video->stop();
    m_paused = true;
    m_pausedAt = m_clock.elapsed();
    return true;
}

bool NoteRecorder::resume()
{
    if (!m_running || !m_paused)
        return false;
    if (m_audio && !m_audio->resume())
        return false;
    if (m_video)
        m_video->start();
    // m_clock itself never stops, so the gap is summed up here. Paused at 5000 and resumed at 8000
    // adds 3000, and a picture taken at 9000 is stamped 6000.
    m_pausedMs += m_clock.elapsed() - m_pausedAt;
    m_paused = false;
    return true;
}

QCoro::Task<std::optional<QString>> NoteRecorder::stop()
{
    if (!m_running)
        co_return std::nullopt;
    // Must precede clearing m_running, or onSamples() would throw the last sound away.
    if (m_audio)
        m_audio->stop(); // delivers what it still holds
    if (m_video)
        m_video->stop();
    m_running = false;
    m_paused = false;
    QPointer self(this);
    QMetaObject::invokeMethod(m_worker, &Worker::finish);
    // The result is delivered through this thread's event loop, so it cannot slip by before the
    // wait has begun.
    const bool ok = co_await qCoro(this, &NoteRecorder::encoded);
    if (!self)
        co_return std::nullopt;
    NextTurn next{this};
    co_await next;
    if (!self)
        co_return std::nullopt;
    const bool written = ok && QFileInfo(m_path).size() > 0;
    if (!written) {
        QFile::remove(m_path);
        co_return std::nullopt;
    }
    // A copy: the task would move a named member out of the recorder.
    const QString path = m_path;
    co_return path;
}

void NoteRecorder::discard()
{
    if (m_audio)
        m_audio->stop();
    if (m_video)
        m_video->stop();
    m_running = false;
    m_paused = false;
    // Waits until the encoder has let go of the file, which is removed next.
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->encoder.abandon(); }, Qt::BlockingQueuedConnection);
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

} // namespace services

#include "NoteRecorder.moc"
