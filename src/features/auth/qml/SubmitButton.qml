import QtQuick
import Zelmor.Widgets

// The gradient main button of the auth screens; a spinner replaces the label while busy.
PressScale {
    id: root
    property string label: ""
    property bool busy: false

    implicitWidth: 320
    implicitHeight: 52
    pressedScale: 0.98
    opacity: busy ? 0.55 : 1
    enabled: !busy

    Rectangle {
        width: root.width
        height: root.height
        radius: 15
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#7C5CFF" }
            GradientStop { position: 1; color: "#5B3BE8" }
        }
        AuthSpinner {
            anchors.centerIn: parent
            visible: root.busy
        }
        Text {
            anchors.centerIn: parent
            visible: !root.busy
            text: root.label
            color: "white"
            font: Style.ts(15.5, 700)
        }
    }
}
