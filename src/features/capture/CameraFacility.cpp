/*
 * Implements the camera interface on top of the capture services, with either real devices or a
 * generated test picture and tone. The open source in m_preview delivers frames that are stored in
 * m_frame and announced by frameChanged; still pictures and the preview size come from that stored
 * frame. A recording does not open the camera again but receives the same frames through a Relay
 * owned by the recorder. That lets switchTo replace the camera while the recorder keeps running.
 * open() must come before startRecording(), and close() discards a recording that has not been
 * stopped.
 */
#include "features/capture/CameraFacility.h"

#include "services/capture/CaptureSources.h"
#include "services/capture/NoteRecorder.h"

#include <QBuffer>
#include <QCameraDevice>
#include <QMediaDevices>

namespace capture {

namespace {

class CaptureCameras : public CameraFacility
{
public:
    explicit CaptureCameras(bool synthetic)
        : m_synthetic(synthetic)
    { }
    ~CaptureCameras() override { close(); }

    QCoro::Task<QList<CameraInfo>> cameras() override
    {
        QList<CameraInfo> list;
        if (m_synthetic) {
            list.push_back({QStringLiteral("Test pattern"), LensFacing::Unknown});
            co_return list;
        }
        for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
            const LensFacing facing = device.position() == QCameraDevice::FrontFace ? LensFacing::Front
                : device.position() == QCameraDevice::BackFace                      ? LensFacing::Back
                                                                                    : LensFacing::Unknown;
            list.push_back({device.description(), facing});
        }
        co_return list;
    }

    // Any previous camera and unfinished recording are closed first, even if the new one then
    // fails. The source is stored only after it has started, so after a CameraError isOpen() is
    // false. The audio flag is just remembered here; startRecording creates the sound source.
    QCoro::Task<> open(int index, bool withAudio) override
    {
        close();
        m_withAudio = withAudio;
        m_index = index;
        auto source = makeSource(index);
        if (!source->start())
            throw CameraError(QStringLiteral("CameraOpenFailed"));
        m_preview = std::move(source);
        connect(m_preview.get(), &services::FrameSource::frame, this, [this](const QImage &image) {
            m_frame = image;
            emit frameChanged();
        });
        co_return;
    }

    bool isOpen() const override { return m_preview != nullptr; }

    QCoro::Task<bool> startRecording() override
    {
        // Refused without an open camera, and also while a recorder exists, which includes a
        // paused one.
        if (!m_preview || m_recorder)
            co_return false;
        // The recorder takes the frames of its own source; the preview keeps showing the camera.
        std::unique_ptr<services::PcmSource> audio;
        // When sound was not asked for, or no microphone is available, audio stays null and the
        // recorder is made without a sound source.
        if (m_withAudio) {
            if (m_synthetic)
                audio = std::make_unique<services::ToneSource>();
            else if (services::MicSource::available())
                audio = std::make_unique<services::MicSource>();
        }
        auto relay = std::make_unique<Relay>(m_preview.get());
        // Kept as a raw pointer because the recorder takes ownership in the next step; it must be
        // cleared whenever m_recorder is released.
        m_relay = relay.get();
        m_recorder = std::make_unique<services::NoteRecorder>(
            std::move(audio), std::move(relay), services::NoteEncoder::VideoFormat{640, 640, 30});
        const QString path = services::newRecordingPath(QStringLiteral("talvik_circle"), QStringLiteral("mp4"));
        // With an empty path the recorder is not started at all. Either failure drops the
        // recorder, as a leftover one would make each later start return false.
        if (path.isEmpty() || !m_recorder->start(path)) {
            m_recorder.reset();
            m_relay = nullptr;
            co_return false;
        }
        co_return true;
    }

    bool recording() const override { return m_recorder && m_recorder->recording(); }

    QCoro::Task<std::optional<QString>> stopRecording() override
    {
        if (!m_recorder)
            co_return std::nullopt;
        // The recorder moves into this coroutine before the wait, so it lives until its file is
        // complete. Meanwhile recording() is already false, a second stop returns none, and
        // close() no longer finds a recording to discard.
        auto recorder = std::move(m_recorder);
        m_relay = nullptr;
        co_return co_await recorder->stop();
    }

    void discardRecording() override
    {
        if (m_recorder)
            m_recorder->discard();
        m_recorder.reset();
        m_relay = nullptr;
    }

    bool pauseRecording() override { return m_recorder && m_recorder->pause(); }
    bool resumeRecording() override { return m_recorder && m_recorder->resume(); }

    QCoro::Task<bool> switchTo(int index) override
    {
        // Only the picture source changes; the note's file and its sound go on.
        auto source = makeSource(index);
        // The new camera starts before the old one stops, so a failed switch leaves the preview
        // and the recording as they were.
        if (!source->start())
            co_return false;
        if (m_preview)
            m_preview->stop();
        m_preview = std::move(source);
        m_index = index;
        connect(m_preview.get(), &services::FrameSource::frame, this, [this](const QImage &image) {
            m_frame = image;
            emit frameChanged();
        });
        // The old source was destroyed by the assignment above, so without this the recorder would
        // get no more pictures.
        if (m_relay)
            m_relay->follow(m_preview.get());
        co_return true;
    }

    CameraZoom zoomRange() const override { return {}; }
    QCoro::Task<bool> setZoom(double) override { co_return false; }

    // Encodes the latest preview frame instead of triggering a separate exposure, so there is no
    // picture until the first frame has arrived. RGB32 drops any alpha channel, which JPEG cannot
    // store.
    QCoro::Task<std::optional<QByteArray>> takePicture() override
    {
        if (m_frame.isNull())
            co_return std::nullopt;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!m_frame.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 90))
            co_return std::nullopt;
        co_return bytes;
    }

    QSizeF previewSize() const override { return m_frame.size(); }
    QImage lastFrame() const override { return m_frame; }

    // Also run by open() and the destructor, so it has to work with nothing open. A repeated call
    // emits no signal, because the frame is already null.
    void close() override
    {
        discardRecording();
        if (m_preview)
            m_preview->stop();
        m_preview.reset();
        // A closed camera shows nothing: the next one's first picture is awaited afresh.
        if (!m_frame.isNull()) {
            m_frame = QImage();
            emit frameChanged();
        }
    }

private:
    // Hands the open camera's pictures to the recorder, and follows the camera after a switch.
    class Relay : public services::FrameSource
    {
    public:
        explicit Relay(services::FrameSource *from) { follow(from); }
        void follow(services::FrameSource *from)
        {
            // Unlinks the former camera first, so that pictures from two sources never mix; on the
            // first call the empty connection makes this a no-op.
            disconnect(m_link);
            m_link = connect(from, &services::FrameSource::frame, this, &services::FrameSource::frame);
        }
        bool start() override { return true; }
        void stop() override { }

    private:
        QMetaObject::Connection m_link;
    };

    // Returns a source that has not been started; callers start it and check the result. The still
    // picture depends on the variable being set at all, so even the value "0" turns it on.
    std::unique_ptr<services::FrameSource> makeSource(int index)
    {
        if (m_synthetic)
            return std::make_unique<services::PatternSource>(
                640, 640, 30, nullptr, qEnvironmentVariableIsSet("TALVIK_CAPTURE_STILL"));
        return std::make_unique<services::CameraSource>(index);
    }

    bool m_synthetic;
    bool m_withAudio = false;
    int m_index = 0;
    std::unique_ptr<services::FrameSource> m_preview;
    std::unique_ptr<services::NoteRecorder> m_recorder;
    // Points into the recorder's own source, or is null when m_recorder is empty.
    Relay *m_relay = nullptr;
    QImage m_frame;
};

} // namespace

// The value is compared exactly, including case, and read once here; any other value, or none,
// selects the real devices.
std::unique_ptr<CameraFacility> createCameras()
{
    return std::make_unique<CaptureCameras>(
        qEnvironmentVariable("TALVIK_CAPTURE_SOURCE") == QStringLiteral("synthetic"));
}

} // namespace capture
