import QtQuick
import Zelmor.Widgets

// One button of a call control bar: a rounded box with a line icon, coloured by its kind.
Rectangle {
    id: root
    property string icon: ""
    // "normal", "on", "off" or "danger"
    property string kind: "normal"
    property real iconRotation: 0
    property var callPalette: null
    // What a screen reader calls it (the icon says it to the eye).
    property string accessibleName: ""
    signal tapped()

    readonly property bool hovered: area.containsMouse
    implicitWidth: root.kind === "danger" ? 56 : 40
    width: implicitWidth
    height: 40
    radius: 13
    color: {
        switch (root.kind) {
        case "on": return root.callPalette ? root.callPalette.accentSoft : "#297C5CFF"
        case "off": return root.callPalette ? root.callPalette.dangerSoftBg : "#29E8344A"
        case "danger": return "#E8344A"
        default: return root.hovered ? "#24242C" : "#1B1B22"
        }
    }
    Behavior on width { NumberAnimation { duration: 140 } }
    Behavior on color { ColorAnimation { duration: 140 } }

    SvgIcon {
        objectName: "pillIcon"
        anchors.centerIn: parent
        size: 18
        width: 18
        height: 18
        viewBox: "0 0 24 24"
        strokeWidth: 1.8
        path: root.icon
        rotation: root.iconRotation
        color: {
            switch (root.kind) {
            case "on": return root.callPalette ? root.callPalette.accent : "#A28CFF"
            case "off": return "#FF7A8A"
            case "danger": return "white"
            default: return "#F2F2F5"
            }
        }
    }
    // A Tab stop that Enter and Space press; arrows go along the bar.
    ControlArea {
        id: area
        anchors.fill: parent
        accessibleName: root.accessibleName
        // only the plain kind answers the pointer hovering over it
        hoverEnabled: root.kind === "normal"
        onClicked: root.tapped()
        Keys.onLeftPressed: Access.stepFocus(area, false, root.parent ? root.parent.parent : null)
        Keys.onRightPressed: Access.stepFocus(area, true, root.parent ? root.parent.parent : null)
    }
}
