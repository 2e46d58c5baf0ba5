import QtQuick
import Zelmor
import Zelmor.Widgets

// Root view of the main window: the session switch with its layers, resize borders of the frameless window,
// and the start-up error view while an error came before the first frame. The window's own colour (#08080C,
// AppStartup::mainWindowOptions) is the background: a full-window fill here cost one more pass per frame.
Item {
    id: root

    AuthRoot {
        anchors.fill: parent
    }
    WindowResizeBorders {
        anchors.fill: parent
    }
    Loader {
        anchors.fill: parent
        active: StartupGuard.failed
        source: "StartupError.qml"
    }
}
