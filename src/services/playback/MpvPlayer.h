#pragma once

#include "services/playback/MpvCore.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace services {

// A libmpv player whose events arrive as signals on the thread that created it.
class MpvPlayer : public QObject
{
    Q_OBJECT

public:
    // Null when the engine cannot start.
    static std::unique_ptr<MpvPlayer> create(const MpvCore::Options &options);
    ~MpvPlayer() override;

    // Opens a source and starts playing it; true once the file is loaded, false when it cannot be opened or the
    // player goes away first.
    QCoro::Task<bool> open(QString source);
    // Everything below returns at once or answers through a task: nothing here waits for the engine, whose
    // playback thread can itself wait on an audio output for good. A task of a player that goes away ends with
    // its failure value.
    void setSpeed(double speed);
    void setVolume(double percent);
    void setPaused(bool paused);
    // Stops the output at once; the player itself goes later.
    void halt();
    void seek(double seconds);
    // The audio filter chain; set ends false when the engine refuses it.
    QCoro::Task<bool> setAudioFilter(QString filter);
    QCoro::Task<std::optional<QString>> audioFilter();
    // The stream's metadata with lower-case keys and text values; none when it cannot be read.
    QCoro::Task<std::optional<QVariantMap>> metadata();

    std::shared_ptr<MpvCore> core() const { return m_core; }

    // Video pages: the picture's size (0 until known, as the engine last told it) and the frame on screen as PNG
    // (empty when none).
    QSize videoSize() const { return m_videoSize; }
    QCoro::Task<QByteArray> screenshotPng();
    // For a caller that must answer at once: empty when the engine does not give the frame within the time.
    QByteArray screenshotPngWithin(int timeoutMs) const;
    // Frames the engine dropped so far, in the decoder and at the output (0 before a video plays).
    qint64 droppedFrames() const { return m_decoderDrops + m_outputDrops; }

signals:
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void endOfFile();
    // With "keep-open" the player stays on the last frame: this turns true there and false after a seek back.
    void eofReachedChanged(bool reached);
    void bufferChanged(double seconds);
    void failed(QString error);
    void videoSizeChanged();

public:
    struct Pending;

private:
    explicit MpvPlayer(std::shared_ptr<MpvCore> core);
    void onEvent(const mpv_event &event);
    void finishOpen(bool ok);
    template <typename T> std::shared_ptr<T> ask();

    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<Pending> m_open;
    std::vector<std::weak_ptr<Pending>> m_asked;
    QSize m_videoSize{0, 0};
    qint64 m_decoderDrops = 0;
    qint64 m_outputDrops = 0;
};

} // namespace services
