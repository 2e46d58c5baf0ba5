#pragma once

#include "features/capture/RecorderRules.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace capture {

// A camera that refused or failed to open; `code` is the system's error name.
struct CameraError : std::runtime_error
{
    explicit CameraError(QString errorCode)
        : std::runtime_error(errorCode.toStdString())
        , code(std::move(errorCode))
    { }
    QString code;
};

struct CameraInfo
{
    QString name;
    LensFacing facing = LensFacing::Unknown;
};

// The cameras as the round recorder and the photo capture use them; the window's one is the capture layer's,
// tests plug in a scripted one.
class CameraFacility : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<QList<CameraInfo>> cameras() = 0;
    // Opens a camera (throws CameraError); `withAudio` also opens the microphone for a round note.
    virtual QCoro::Task<> open(int index, bool withAudio) = 0;
    virtual bool isOpen() const = 0;
    // Starts the note's file; false when it could not start.
    virtual QCoro::Task<bool> startRecording() = 0;
    virtual bool recording() const = 0;
    // Completes the file: its path, or none.
    virtual QCoro::Task<std::optional<QString>> stopRecording() = 0;
    // Ends the recording and removes its file.
    virtual void discardRecording() = 0;
    virtual bool pauseRecording() = 0;
    virtual bool resumeRecording() = 0;
    // Moves to another camera; a running recording goes on in the same file.
    virtual QCoro::Task<bool> switchTo(int index) = 0;
    virtual CameraZoom zoomRange() const = 0;
    virtual QCoro::Task<bool> setZoom(double zoom) = 0;
    // One still picture as JPEG bytes; none when it failed.
    virtual QCoro::Task<std::optional<QByteArray>> takePicture() = 0;
    virtual QSizeF previewSize() const = 0;
    virtual QImage lastFrame() const = 0;
    virtual void close() = 0;

signals:
    void frameChanged();
};

// The capture layer's cameras (Qt Multimedia) and microphone; a moving test picture and a tone stand in for
// them when TALVIK_CAPTURE_SOURCE is "synthetic" (the picture stands still when TALVIK_CAPTURE_STILL is set).
std::unique_ptr<CameraFacility> createCameras();

} // namespace capture
