#pragma once

#include "features/calls/CameraController.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace calls {

// The devices of one call window as its views reach them: the one `CameraController` whose choices last as
// long as the window, shared by the lobby's preview and the device popover.
class CallDevices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the call window")
public:
    CallDevices(CallSession &session, rtc::DeviceRegistry &registry, CameraController::PreviewFactory preview = {},
        QObject *parent = nullptr)
        : QObject(parent)
        , m_controller(session, registry, std::move(preview))
    { }

    CameraController &controller() { return m_controller; }

private:
    CameraController m_controller;
};

} // namespace calls
