import QtQuick
import Zelmor.Widgets

// A lilac text link under a step's inputs.
Text {
    id: root
    signal tapped()
    color: "#B9A8FF"
    font: Style.ts(14, 600)
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
