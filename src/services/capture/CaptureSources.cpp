/*
 * Produces sound as blocks of 16-bit samples and pictures as QImages, either from Qt Multimedia
 * devices or from timers that generate them. Everything leaves through signals: the device sources
 * forward what Qt delivers, while the generated ones do their work in tick(). The microphone and
 * the tone also emit what is still pending from within pause() and stop(), so a receiver has to
 * stay connected until those calls return. A device source that could not be opened stays inert,
 * and its start() returns false.
 */
#include "services/capture/CaptureSources.h"

#include <QAudioSource>
#include <QCamera>
#include <QDateTime>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <numbers>

namespace services {

MicSource::MicSource(QObject *parent)
    : PcmSource(parent)
{ }

MicSource::~MicSource()
{
    stop();
}

bool MicSource::available()
{
    return !QMediaDevices::audioInputs().isEmpty();
}

bool MicSource::start()
{
    // A null device means the system has no input at all, so nothing is created and the object can
    // be started again later.
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        // The device's own rate and channels; the encoder converts to 44.1 kHz stereo.
        format = device.preferredFormat();
        format.setSampleFormat(QAudioFormat::Int16);
    }
    // format() reports this pair, so it is set before the first block can be emitted; it may
    // differ from 44100 and 2 when the fallback above was taken.
    m_format = {format.sampleRate(), format.channelCount()};
    m_source = std::make_unique<QAudioSource>(device, format);
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::SuspendedState || m_source->error() != QAudio::NoError)
            emit interrupted();
    });
    m_device = m_source->start();
    // A device can be returned and the source still be in error, so both are checked. Clearing
    // both pointers makes later pause() and resume() calls return false.
    if (!m_device || m_source->error() != QAudio::NoError) {
        m_source.reset();
        m_device = nullptr;
        return false;
    }
    connect(m_device, &QIODevice::readyRead, this, &MicSource::readReady);
    return true;
}

void MicSource::readReady()
{
    if (!m_device)
        return;
    QByteArray block = m_device->readAll();
    // Only whole frames are passed on: with two channels a frame is 4 bytes, so 1026 bytes become
    // 1024.
    block.truncate(block.size() - block.size() % (2 * std::max(1, m_format.channels)));
    if (!block.isEmpty())
        emit samples(block);
}

void MicSource::stop()
{
    if (m_source) {
        // What is buffered still belongs to the note.
        readReady();
        m_source->stop();
    }
    // The device belongs to the QAudioSource and dies with it, so the pointer is dropped first and
    // readReady() can't follow it afterwards.
    m_device = nullptr;
    m_source.reset();
}

bool MicSource::pause()
{
    if (!m_source)
        return false;
    // Reads what has arrived before the suspend, so the sound up to the pause is in the recording.
    readReady();
    m_source->suspend();
    return true;
}

bool MicSource::resume()
{
    if (!m_source)
        return false;
    m_source->resume();
    return m_source->error() == QAudio::NoError;
}

ToneSource::ToneSource(double gain, QObject *parent)
    : PcmSource(parent)
    , m_gain(gain)
{
    m_timer.setInterval(20);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ToneSource::tick);
}

bool ToneSource::start()
{
    m_sample = 0;
    m_pausedTotal = 0;
    m_startedMs = QDateTime::currentMSecsSinceEpoch();
    m_timer.start();
    return true;
}

void ToneSource::stop()
{
    // While paused the timer is inactive and m_pausedTotal holds an unfinished sum, so a tick then
    // would compute a wrong length.
    if (m_timer.isActive())
        tick();
    m_timer.stop();
}

bool ToneSource::pause()
{
    tick();
    m_timer.stop();
    // Subtracting the time now and adding it in resume() leaves the length of the pause: paused at
    // 1000 and resumed at 1500 adds 500 ms. The two calls must therefore alternate.
    m_pausedTotal -= QDateTime::currentMSecsSinceEpoch();
    return true;
}

bool ToneSource::resume()
{
    m_pausedTotal += QDateTime::currentMSecsSinceEpoch();
    m_timer.start();
    return true;
}

void ToneSource::tick()
{
    // As many samples as real time asks for, so a recording's length follows the clock on the wall.
    const qint64 running = QDateTime::currentMSecsSinceEpoch() - m_startedMs - m_pausedTotal;
    // Counted from the start and not per tick, so late timer events don't add up to drift: 20 ms
    // in, 882 frames are due, and a late tick simply makes a longer block.
    const qint64 due = running * 44100 / 1000;
    const int frames = int(std::max<qint64>(0, due - m_sample));
    if (frames == 0)
        return;
    QByteArray block(frames * 2 * int(sizeof(int16_t)), Qt::Uninitialized);
    auto *out = reinterpret_cast<int16_t *>(block.data());
    for (int i = 0; i < frames; ++i) {
        const double t = double(m_sample + i) / 44100.0;
        // The swell runs between 0.2 and 1.0, so with a gain of 0.5 the peak is about 16383. A
        // gain above 1 would leave the 16-bit range.
        const double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.7 * t);
        const auto v = int16_t(32767.0 * m_gain * swell * std::sin(2 * std::numbers::pi * 440.0 * t));
        out[2 * i] = v;
        out[2 * i + 1] = v;
    }
    m_sample += frames;
    emit samples(block);
}

CameraSource::CameraSource(int index, QObject *parent)
    : FrameSource(parent)
{
    const auto cameras = QMediaDevices::videoInputs();
    if (index < 0 || index >= cameras.size())
        return;
    m_session = std::make_unique<QMediaCaptureSession>();
    m_camera = std::make_unique<QCamera>(cameras.at(index));
    m_sink = std::make_unique<QVideoSink>();
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink.get());
    // The session only borrows the camera and the sink, which this object owns. The lambda's
    // parameter hides the signal of the same name, hence the explicit this-> in the emit; frames
    // that can't be converted are dropped.
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        const QImage image = frame.toImage();
        if (!image.isNull())
            emit this->frame(image);
    });
}

CameraSource::~CameraSource()
{
    stop();
}

bool CameraSource::start()
{
    if (!m_camera)
        return false;
    m_camera->start();
    return m_camera->error() == QCamera::NoError;
}

void CameraSource::stop()
{
    if (m_camera)
        m_camera->stop();
}

PatternSource::PatternSource(int width, int height, int fps, QObject *parent, bool still)
    : FrameSource(parent)
    , m_image(width, height, QImage::Format_RGB32)
    , m_still(still)
{
    // The bars leave the last columns of a width not divisible by seven unpainted: black, not whatever the
    // memory held.
    m_image.fill(Qt::black);
    m_timer.setInterval(1000 / std::max(1, fps));
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PatternSource::tick);
}

bool PatternSource::start()
{
    m_timer.start();
    return true;
}

void PatternSource::stop()
{
    m_timer.stop();
}

void PatternSource::tick()
{
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    QPainter p(&m_image);
    const int w = m_image.width();
    // Needs a width above zero, since the shift below is taken modulo the width.
    const int barW = std::max(1, w / 7);
    const int shift = (m_frame * 4) % w;
    // Eight bars for seven colours, so one can leave on the right while its like enters on the
    // left. At width 700 and shift 0, bar 0 lies at -100, out of sight, and bar 7 at 600; at shift
    // 4 they lie at -96 and 604.
    for (int i = 0; i < 8; ++i)
        p.fillRect((i * barW + shift) % (w + barW) - barW, 0, barW, m_image.height(), bars[i % 7]);
    p.setPen(QPen(Qt::black, 8));
    const QPointF c(w / 2.0, m_image.height() / 2.0);
    const double a = m_frame * 0.1;
    p.drawLine(c, c + QPointF(std::cos(a), std::sin(a)) * (w / 3.0));
    // Painting ends before the image is handed out, so receivers never get it with a painter still
    // active.
    p.end();
    if (!m_still)
        ++m_frame;
    emit frame(m_image);
}

} // namespace services
