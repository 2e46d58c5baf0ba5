import QtQuick
import Zelmor.Widgets

// The main action of a page: full width, 42 px, a gradient from the accent colour; dimmed while busy (the
// page ignores the tap itself).
Item {
    id: root
    property string label: ""
    property bool dimmed: false
    signal tapped()

    implicitWidth: 320
    implicitHeight: 42
    opacity: dimmed ? 0.6 : 1

    Rectangle {
        anchors.fill: parent
        radius: 12
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: ViewEnv.tokens.accent }
            GradientStop { position: 1; color: "#5B3BE8" }
        }
    }
    Text {
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font: Style.ts(13.5, 600)
        color: "white"
    }
    MouseArea { anchors.fill: parent; onClicked: root.tapped() }
}
