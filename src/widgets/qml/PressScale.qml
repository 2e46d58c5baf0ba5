import QtQuick
import Zelmor.Widgets

// Shrinks its child about the centre while pressed; a tap runs the action.
Item {
    id: root
    default property alias content: body.data
    property real pressedScale: 0.97
    readonly property bool pressed: area.pressed
    signal tapped()

    // A control for screen readers and the keyboard: a button named by what it shows unless given a name, a stop
    // of Tab, Enter and Space press it.
    property string accessibleName: ""
    activeFocusOnTab: visible && enabled
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.focusable: true
    Accessible.onPressAction: root.tapped()
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()

    implicitWidth: body.childrenRect.width
    implicitHeight: body.childrenRect.height

    Item {
        id: body
        anchors.fill: parent
        scale: root.pressed ? root.pressedScale : 1
        Behavior on scale { NumberAnimation { duration: 90 } }
    }
    FocusRing { }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.tapped()
    }
}
