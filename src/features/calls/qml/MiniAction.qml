import QtQuick
import Zelmor.Widgets

// A small square action of a participant's row: red while active, lighter while hovered.
Rectangle {
    id: root
    property string icon: ""
    property bool active: false
    // What a screen reader calls it (the icon says it to the eye).
    property string label: ""
    readonly property bool hovered: area.containsMouse
    signal tapped()
    signal pressedAt(point globalPos)

    width: 30
    height: 30
    radius: 10
    color: root.active ? "#29E8344A" : root.hovered ? "#34343E" : "#24242C"

    SvgIcon {
        anchors.centerIn: parent
        size: 15
        width: 15
        height: 15
        viewBox: "0 0 24 24"
        strokeWidth: 1.8
        path: root.icon
        color: root.active ? "#FF7A8A" : "#F1F1F5"
    }
    ControlArea {
        accessibleName: root.label
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: mouse => root.pressedAt(mapToGlobal(mouse.x, mouse.y))
        onClicked: mouse => {
            if (!mouse)
                root.pressedAt(mapToGlobal(width / 2, height / 2))
            root.tapped()
        }
    }
}
