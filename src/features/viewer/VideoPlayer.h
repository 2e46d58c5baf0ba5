#pragma once

#include "state/media/ViewerState.h"
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace services {
class MpvPlayer;
class MpvVideoOutput;
class ScreenAwake;
} // namespace services

namespace viewer {

// One video of the viewer, the in-window frame or the picture-in-picture window on its own libmpv player: the
// source chosen and made playable, the resume applied once when the length is known, the display kept awake
// while it plays, a refused address signed again once, and a pause when the window is minimised or hidden.
class VideoPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::ViewerState *viewer READ viewer WRITE setViewer NOTIFY viewerChanged)
    Q_PROPERTY(QObject *output READ outputObject NOTIFY startedChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY stateChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY stateChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 bufferMs READ bufferMs NOTIFY positionChanged)
    Q_PROPERTY(int videoWidth READ videoWidth NOTIFY stateChanged)
    Q_PROPERTY(int videoHeight READ videoHeight NOTIFY stateChanged)
    Q_PROPERTY(double rate READ rate NOTIFY stateChanged)
    Q_PROPERTY(double volume READ volume NOTIFY stateChanged)
    Q_PROPERTY(QString source READ source NOTIFY startedChanged)
public:
    explicit VideoPlayer(QObject *parent = nullptr);
    ~VideoPlayer() override;

    state::ViewerState *viewer() const { return m_viewer; }
    void setViewer(state::ViewerState *viewer);

    // Starts on the file's address (made playable), else its local path; nothing without either. `resumeMs` < 0:
    // from the start.
    Q_INVOKABLE void start(
        const QString &url, const QString &path, bool playing, qint64 resumeMs, double rate, double volumePercent);
    QCoro::Task<> startTask(QString url, QString path, bool playing, qint64 resumeMs, double rate, double volume);
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void seek(qint64 ms);
    Q_INVOKABLE void setRate(double rate);
    Q_INVOKABLE void setVolume(double percent);
    // The frame on screen as PNG; empty without a player or a frame.
    Q_INVOKABLE QByteArray copyFrame() const;
    // Frames the player dropped since it started (playback smoothness figures).
    qint64 droppedFrames() const;
    // The window's visibility (QWindow::Visibility): minimised or hidden pauses, nothing resumes by itself.
    Q_INVOKABLE void windowVisibility(int visibility);
    Q_INVOKABLE void stop();

    QObject *outputObject() const;
    bool started() const { return m_player != nullptr; }
    bool playing() const { return m_playing; }
    bool completed() const { return m_completed; }
    bool buffering() const { return m_buffering; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 durationMs() const { return m_durationMs; }
    qint64 bufferMs() const { return m_bufferMs; }
    int videoWidth() const;
    int videoHeight() const;
    double rate() const { return m_rate; }
    double volume() const { return m_volume; }
    QString source() const { return m_source; }
    bool keepsAwake() const;
    services::ScreenAwake *awake() const { return m_awake.get(); }

    // Extra player options (tests: a null audio output).
    static void setTestOptions(QList<QPair<QByteArray, QByteArray>> options);

signals:
    void viewerChanged();
    void startedChanged();
    void stateChanged();
    void positionChanged();
    // Playing, completed or a seek: the viewer's chrome shows again.
    void activity();

private:
    QCoro::Task<> reopenFresh();
    bool allowed(const QString &source) const;
    void setPlaying(bool playing);

    QPointer<state::ViewerState> m_viewer;
    std::unique_ptr<services::MpvPlayer> m_player;
    std::unique_ptr<services::MpvVideoOutput> m_output;
    std::unique_ptr<services::ScreenAwake> m_awake;
    QString m_url;
    QString m_source;
    bool m_fromServer = false;
    bool m_retried = false;
    bool m_playing = false;
    bool m_completed = false;
    bool m_buffering = true;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    qint64 m_bufferMs = 0;
    std::optional<qint64> m_resumeMs;
    bool m_resumePlaying = true;
    bool m_resumed = false;
    double m_rate = 1.0;
    double m_volume = 100.0;
    quint64 m_generation = 0;
};

} // namespace viewer
