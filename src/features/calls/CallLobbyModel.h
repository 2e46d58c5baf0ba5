#pragma once

#include "services/rtc/RoomClient.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <memory>

namespace calls {

class CallDevices;
class PreviewCamera;

// The pre-join screen of a group call: the microphone and camera choices and the camera preview. A preview
// that finishes starting after a later camera toggle, a join or the end of the lobby is released at once, so
// at most one preview runs and none stays open once the camera is off.
class CallLobbyModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *devices READ devices WRITE setDevices NOTIFY devicesChanged)
    Q_PROPERTY(bool micOn READ micOn NOTIFY changed)
    Q_PROPERTY(bool cameraOn READ cameraOn NOTIFY changed)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY previewChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
public:
    explicit CallLobbyModel(QObject *parent = nullptr);
    ~CallLobbyModel() override;

    QObject *devices() const;
    void setDevices(QObject *devices);
    // Tests hand the preview camera directly.
    void setPreviewCamera(PreviewCamera *camera) { m_camera = camera; }

    bool micOn() const { return m_mic; }
    bool cameraOn() const { return m_cameraOn; }
    bool hasPreview() const { return m_preview != nullptr; }
    rtc::Track *preview() const { return m_preview.get(); }
    // The text of the box while no preview runs.
    QString placeholder() const;
    quint64 generation() const { return m_generation; }

    // The preview box for a window of w × h.
    Q_INVOKABLE static QSizeF previewSize(double w, double h);

    Q_INVOKABLE void toggleMic();
    Q_INVOKABLE void toggleCamera();
    // Releases the preview and reports the choices through `joinRequested`.
    Q_INVOKABLE void join();
    // Releases the preview; the lobby starts nothing more.
    void dispose();

signals:
    void devicesChanged();
    void changed();
    void previewChanged();
    void joinRequested(bool mic, bool camera);

private:
    QCoro::Task<void> runCameraToggle(bool on, quint64 generation);
    PreviewCamera *camera() const;
    void releasePreview();

    QPointer<CallDevices> m_devices;
    PreviewCamera *m_camera = nullptr;
    bool m_mic = true;
    bool m_cameraOn = false;
    bool m_disposed = false;
    quint64 m_generation = 0;
    std::unique_ptr<rtc::Track> m_preview;
};

} // namespace calls
