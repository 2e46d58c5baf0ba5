import QtQuick
import Zelmor.Widgets

// A lilac text link under a step's inputs, with 6 px of tap area above and below; dim while disabled.
Text {
    id: root
    signal tapped()
    // A link for screen readers and the keyboard: named by its text, a Tab stop, Enter and Space follow it.
    activeFocusOnTab: enabled && visible
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: root.tapped()
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()
    FocusRing { controlRadius: 6 }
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
