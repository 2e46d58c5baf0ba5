import QtQuick
import Zelmor
import Zelmor.Widgets

// Root view of the main window: the session switch with its layers, resize borders of the frameless window,
// and the start-up error view while an error came before the first frame.
Rectangle {
    id: root
    color: "#08080C"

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
