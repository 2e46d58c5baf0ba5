import QtQuick
import Zelmor.Widgets

// An accent swatch: a 38 px circle, with a check and a ring while it is the accent; or the "+" control.
Item {
    id: root
    property color swatch: "transparent"
    property bool marked: false
    property bool plus: false
    property string accessibleName: ""
    signal tapped()

    width: 38
    height: 38
    Rectangle {
        anchors.fill: parent
        radius: 19
        color: root.swatch
        border.width: root.marked ? 2 : 0
        border.color: ViewEnv.dark ? "white" : root.swatch
    }
    SvgIcon {
        objectName: "swatchCheck"
        anchors.centerIn: parent
        visible: root.marked
        path: "M5 12.5l4.5 4.5L19 7.5"
        size: 18
        strokeWidth: 2.4
        color: "white"
    }
    SvgIcon {
        anchors.centerIn: parent
        visible: root.plus
        path: "M12 5v14M5 12h14"
        size: 18
        strokeWidth: 2.2
        color: "white"
    }
    // One choice of several: read out as a radio button, checked while it is the accent.
    ControlArea {
        anchors.fill: parent
        accessibleName: root.accessibleName
        accessibleRole: Accessible.RadioButton
        checked: root.marked
        onClicked: root.tapped()
    }
}
