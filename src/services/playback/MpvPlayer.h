#pragma once

#include "services/playback/MpvCore.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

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
    void setSpeed(double speed);
    void setVolume(double percent);
    void setPaused(bool paused);
    // Stops the output at once; the player itself goes later.
    void halt();
    void seek(double seconds);
    // The audio filter chain; set returns false when the engine refuses it.
    bool setAudioFilter(const QString &filter);
    std::optional<QString> audioFilter() const;
    // The stream's metadata with lower-case keys and text values; none when it cannot be read.
    std::optional<QVariantMap> metadata() const;

    std::shared_ptr<MpvCore> core() const { return m_core; }

    // Video pages: the picture's size (0 until known) and the frame on screen as PNG (empty when none).
    QSize videoSize() const;
    QByteArray screenshotPng() const;
    // Frames the engine dropped so far, in the decoder and at the output (0 before a video plays).
    qint64 droppedFrames() const;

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

public:
    struct OpenState;

private:
    explicit MpvPlayer(std::shared_ptr<MpvCore> core);
    void drainEvents();
    void finishOpen(bool ok);

    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<OpenState> m_open;
};

} // namespace services
