import QtQuick
import Zelmor
import Zelmor.Widgets

// The session switch: splash, public preview, the gate or the shell by the session status, each faded in
// over 380 ms; the full-window layers and the toast above it. Screens load by file, so a screen that is not
// shown is not even compiled.
Item {
    id: root

    component Slot: Loader {
        id: slot
        property bool shown: false
        anchors.fill: parent
        active: shown || opacity > 0
        opacity: shown ? 1 : 0
        visible: opacity > 0
        z: shown ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 380; easing.type: slot.shown ? Easing.OutCubic : Easing.Linear }
        }
    }

    Slot {
        shown: SessionGate.screen === SessionGate.Splash
        source: "DesktopBootSplash.qml"
    }
    Slot {
        // The public preview screen comes with the dialogs; until then the gate stands in for it.
        shown: SessionGate.screen === SessionGate.PublicPreview
        source: "AuthGate.qml"
    }
    Slot {
        shown: SessionGate.screen === SessionGate.Gate
        source: "AuthGate.qml"
    }
    Slot {
        shown: SessionGate.screen === SessionGate.Shell
        source: "TalvikShell.qml"
    }
    ToastView {
        z: 10
    }
}
