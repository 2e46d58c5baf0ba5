import QtQuick
import Zelmor.Widgets

// A lilac text link under a step's inputs, with 6 px of tap area above and below; dim while disabled.
Text {
    id: root
    signal tapped()
    color: enabled ? "#B9A6FF" : "#66F4F1FF"
    font: Style.ts(13.5, 600)
    topPadding: 6
    bottomPadding: 6
    MouseArea {
        anchors.fill: parent
        cursorShape: root.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tapped()
    }
}
