#pragma once

#include "features/capture/RecordButton.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace mobilechat {

// What the narrow composer shows while a note is recorded, over the desktop's record button controller, and
// what a close does to it: a locked recording outlives back and the edge drag (it ends only by its own send
// or delete); any other recording is discarded, its file removed.
class MobileRecordingState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(capture::RecordButtonController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(Row row READ row NOTIFY changed)
    // A voice note held (not locked) or a round note still held: the bars and suggestions step aside.
    Q_PROPERTY(bool holding READ holding NOTIFY changed)
    // A recording running hands-free: back leaves the chat open.
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    // Anything is being recorded.
    Q_PROPERTY(bool active READ active NOTIFY changed)
public:
    enum class Row { Idle, Holding, CancelHint, Locked, CircleHeld, CircleLocked };
    Q_ENUM(Row)

    using QObject::QObject;

    capture::RecordButtonController *controller() const { return m_controller; }
    void setController(capture::RecordButtonController *controller);

    Row row() const;
    bool holding() const;
    bool locked() const;
    bool active() const;

    // Back or the edge drag while in the chat: true when it is taken (a locked recording stays), otherwise a
    // running recording is discarded and false lets the close go on.
    Q_INVOKABLE bool handleBack();
    // The chat screen closes by other means: whatever records is discarded.
    Q_INVOKABLE void discard();

signals:
    void controllerChanged();
    void changed();

private:
    QPointer<capture::RecordButtonController> m_controller;
    QMetaObject::Connection m_link;
};

} // namespace mobilechat
