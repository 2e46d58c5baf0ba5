#pragma once

#include "features/capture/CameraFacility.h"
#include "features/capture/VoiceRecorder.h"
#include "util/Clock.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace state {
class AppState;
}

namespace capture {

// The round recorder over the composer: brings a camera up (the first facing the user, else the first),
// records at once, counts seconds up to 60, follows the hold (send, cancel, a short hold turning into a
// locked one, pause), switches frame shapes, cameras and zoom.
class CircleRecorderModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *appState READ appStateObject WRITE setAppStateObject NOTIFY changed)
    Q_PROPERTY(capture::CircleHoldController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(int phase READ phaseValue NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString shape READ shape NOTIFY changed)
    Q_PROPERTY(int elapsed READ elapsed NOTIFY changed)
    Q_PROPERTY(double zoom READ zoom NOTIFY changed)
    Q_PROPERTY(double previewScale READ previewScale NOTIFY changed)
    Q_PROPERTY(bool switching READ switching NOTIFY changed)
    Q_PROPERTY(int cameraIndex READ cameraIndex NOTIFY changed)
    Q_PROPERTY(bool closing READ closing NOTIFY changed)
    Q_PROPERTY(QImage frame READ frame NOTIFY frameChanged)
    // The open camera's picture is on screen; until it comes the view says it is connecting.
    Q_PROPERTY(bool previewLive READ previewLive NOTIFY changed)
public:
    enum class Phase { Requesting, Ready, Recording, Error };
    Q_ENUM(Phase)

    explicit CircleRecorderModel(QObject *parent = nullptr);
    CircleRecorderModel(std::unique_ptr<CameraFacility> cameras, util::Clock *clock, QObject *parent = nullptr);
    ~CircleRecorderModel() override;

    QObject *appStateObject() const;
    void setAppStateObject(QObject *state);
    void setAppState(state::AppState *state);
    CircleHoldController *controller() const { return m_controller; }
    void setController(CircleHoldController *controller);

    Phase phase() const { return m_phase; }
    int phaseValue() const { return int(m_phase); }
    QString errorMessage() const { return m_error; }
    QString shape() const { return m_shape; }
    int elapsed() const { return m_elapsed; }
    double zoom() const { return m_zoom; }
    double previewScale() const { return visualScale(m_zoom, m_appliedZoom); }
    bool switching() const { return m_switching; }
    int cameraIndex() const { return m_cameraIndex; }
    bool closing() const { return m_closing; }
    QImage frame() const { return m_cameras->lastFrame(); }
    bool previewLive() const;
    CameraFacility *cameras() const { return m_cameras.get(); }

    // Brings the camera up and starts recording; the view calls it once shown.
    Q_INVOKABLE void start();
    Q_INVOKABLE void switchShape(int direction);
    Q_INVOKABLE void pinchStarted();
    Q_INVOKABLE void pinchUpdated(double scale);
    Q_INVOKABLE void switchCamera();
    // A tap beside the frame: cancels unless recording.
    Q_INVOKABLE void tapOutside();
    // Escape or back: closes without sending; the hold controller is not told.
    Q_INVOKABLE void closeNow();

    QCoro::Task<> startTask();
    QCoro::Task<> switchCameraTask();

    static constexpr int kMaxSeconds = 60;

signals:
    void changed();
    void frameChanged();
    // The recorder is done (sent or cancelled); the view removes it.
    void closed();

private:
    void onHold();
    QCoro::Task<> startRecording();
    void startTicker();
    QCoro::Task<> stopRecording();
    QCoro::Task<> send();
    QCoro::Task<> cancel();
    QCoro::Task<> waitForSwitch();
    QCoro::Task<> applyZoom();
    void teardown();
    void finishClose();

    std::unique_ptr<CameraFacility> m_cameras;
    util::Clock *m_clock;
    QPointer<state::AppState> m_app;
    QPointer<CircleHoldController> m_controller;
    Phase m_phase = Phase::Requesting;
    QString m_error;
    QString m_shape = QStringLiteral("circle");
    QList<CameraInfo> m_list;
    int m_cameraIndex = 0;
    std::optional<QString> m_filePath;
    util::TimerHandle m_ticker;
    int m_elapsed = 0;
    bool m_closing = false;
    bool m_appliedPause = false;
    bool m_started = false;
    bool m_switching = false;
    double m_zoom = 1;
    double m_zoomAtStart = 1;
    double m_appliedZoom = 1;
    bool m_zoomRunning = false;
    bool m_liveShown = false;
    CameraZoom m_range;
};

// The full-window photo capture: the back camera first, one shutter press gives one JPEG, and the capture
// ends exactly once with a photo, a cancel or the advice to pick from the gallery.
class PhotoCaptureModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *appState READ appStateObject WRITE setAppStateObject NOTIFY changed)
    Q_PROPERTY(int phase READ phaseValue NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool front READ front NOTIFY changed)
    Q_PROPERTY(bool done READ done NOTIFY changed)
    Q_PROPERTY(QImage frame READ frame NOTIFY frameChanged)
    // The open camera's picture is on screen; until it comes the view says it is connecting.
    Q_PROPERTY(bool previewLive READ previewLive NOTIFY changed)
public:
    enum class Phase { Requesting, Ready, Capturing, Error };
    Q_ENUM(Phase)
    enum class Status { Captured, Cancelled, Unavailable };
    Q_ENUM(Status)

    explicit PhotoCaptureModel(QObject *parent = nullptr);
    PhotoCaptureModel(std::unique_ptr<CameraFacility> cameras, QObject *parent = nullptr);
    ~PhotoCaptureModel() override;

    QObject *appStateObject() const;
    void setAppStateObject(QObject *state);
    int phaseValue() const { return int(m_phase); }
    Phase phase() const { return m_phase; }
    QString errorMessage() const { return m_error; }
    bool front() const { return m_front; }
    bool done() const { return m_done; }
    QImage frame() const { return m_cameras->lastFrame(); }
    bool previewLive() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void shutter();
    Q_INVOKABLE void flip();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void fallbackToGallery();

    QCoro::Task<> startTask();
    QCoro::Task<> shutterTask();

signals:
    void changed();
    void frameChanged();
    // The one result: the photo's JPEG bytes with Captured, nothing otherwise.
    void finished(capture::PhotoCaptureModel::Status status, const QByteArray &jpeg);

private:
    QCoro::Task<bool> open(int index);
    void fail(const QString &message);
    void finish(Status status, const QByteArray &jpeg = {});

    std::unique_ptr<CameraFacility> m_cameras;
    QPointer<state::AppState> m_app;
    Phase m_phase = Phase::Requesting;
    QString m_error;
    QList<CameraInfo> m_list;
    int m_index = 0;
    bool m_front = false;
    bool m_done = false;
    bool m_liveShown = false;
};

// The camera tile of the attachment menu: a live, low-resolution preview only while the pointer rests on it,
// released at once when it leaves; a tap frees the camera and then opens the photo capture.
class CameraTileModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool front READ front NOTIFY changed)
    Q_PROPERTY(QImage frame READ frame NOTIFY frameChanged)
    // Which lens is tried first: the back one (a phone-like sheet) or the front one (the desktop menu).
    Q_PROPERTY(bool backFirst READ backFirst WRITE setBackFirst NOTIFY changed)
    // Once no camera was found or one failed to open, tiles with this set never try again in this process.
    Q_PROPERTY(bool stickyFailure READ stickyFailure WRITE setStickyFailure NOTIFY changed)
public:
    explicit CameraTileModel(QObject *parent = nullptr);
    explicit CameraTileModel(std::unique_ptr<CameraFacility> cameras, QObject *parent = nullptr);
    ~CameraTileModel() override;

    bool live() const { return m_live; }
    bool front() const { return m_front; }
    QImage frame() const { return m_cameras->lastFrame(); }
    bool arming() const { return m_arming; }
    bool backFirst() const { return m_backFirst; }
    void setBackFirst(bool on);
    bool stickyFailure() const { return m_stickyFailure; }
    void setStickyFailure(bool on);
    static bool cameraGaveUp();
    // Tests start each case on a fresh process flag.
    static void resetCameraGaveUp();

    Q_INVOKABLE void enter();
    Q_INVOKABLE void leave();
    Q_INVOKABLE void tap();
    QCoro::Task<> arm();

signals:
    void changed();
    void frameChanged();
    // The camera is free: the view opens the photo capture.
    void openCapture();

private:
    void release();

    std::unique_ptr<CameraFacility> m_cameras;
    bool m_live = false;
    bool m_front = false;
    bool m_arming = false;
    bool m_hovering = false;
    bool m_backFirst = false;
    bool m_stickyFailure = false;
};

} // namespace capture
