#pragma once

#include "services/capture/NoteEncoder.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <memory>

class QAudioSource;
class QCamera;
class QMediaCaptureSession;
class QVideoSink;
class QVideoFrame;
class QIODevice;

namespace services {

// Where a recording's sound comes from. Emits blocks of interleaved 16-bit samples in `format()`.
class PcmSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool pause() = 0;
    virtual bool resume() = 0;
    virtual PcmFormat format() const = 0;

signals:
    void samples(const QByteArray &block);
    // The system took the input away (another program, a device change): the recording pauses.
    void interrupted();
};

// Where a round note's pictures come from.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool start() = 0;
    virtual void stop() = 0;

signals:
    void frame(const QImage &image);
};

// The system's default microphone through Qt Multimedia (PulseAudio or PipeWire underneath). The platform
// layer of Qt 6.4 offers no switches for automatic gain, echo cancellation or noise suppression on this
// path: the raw input is taken, which leaves all three off.
class MicSource : public PcmSource
{
    Q_OBJECT
public:
    explicit MicSource(QObject *parent = nullptr);
    ~MicSource() override;
    // Whether the system has a microphone at all.
    static bool available();
    bool start() override;
    void stop() override;
    bool pause() override;
    bool resume() override;
    PcmFormat format() const override { return m_format; }

private:
    void readReady();
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_device = nullptr;
    PcmFormat m_format;
};

// A generated tone with a slow swell, in real time: the microphone of machines without one (tests, the
// benchmark). `gain` 0 gives silence.
class ToneSource : public PcmSource
{
    Q_OBJECT
public:
    explicit ToneSource(double gain = 0.5, QObject *parent = nullptr);
    bool start() override;
    void stop() override;
    bool pause() override;
    bool resume() override;
    PcmFormat format() const override { return {44100, 2}; }

private:
    void tick();
    QTimer m_timer;
    qint64 m_sample = 0;
    qint64 m_startedMs = 0;
    qint64 m_pausedTotal = 0;
    double m_gain;
};

// A camera through Qt Multimedia: its pictures as they arrive at the video sink.
class CameraSource : public FrameSource
{
    Q_OBJECT
public:
    // `index` into QMediaDevices::videoInputs(); an index out of range opens nothing.
    explicit CameraSource(int index, QObject *parent = nullptr);
    ~CameraSource() override;
    bool start() override;
    void stop() override;

private:
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QVideoSink> m_sink;
};

// A moving test picture (colour bars that slide and a clock hand) at a fixed rate: the camera of machines
// without one. `still` holds it at its first frame (pictures of the screens compared run against run).
class PatternSource : public FrameSource
{
    Q_OBJECT
public:
    PatternSource(int width, int height, int fps, QObject *parent = nullptr, bool still = false);
    bool start() override;
    void stop() override;

private:
    void tick();
    QTimer m_timer;
    QImage m_image;
    int m_frame = 0;
    bool m_still = false;
};

} // namespace services
