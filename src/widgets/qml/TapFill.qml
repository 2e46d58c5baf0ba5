import QtQuick
import Zelmor.Widgets

// A tap target filled with the pressed colour while pressed; centres its child only without padding.
Item {
    id: root
    default property alias content: body.data
    property color pressedColor: "transparent"
    property real radius: 0
    property real padding: -1
    readonly property bool pressed: area.pressed
    signal tapped()
    signal tapDown()
    signal longPressed()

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
    Keys.onPressed: event => event.accepted = Access.isMenuKey(event.key, event.modifiers) && root.menuByKey()
    function menuByKey() { root.longPressed(); return true }

    implicitWidth: body.childrenRect.width + 2 * Math.max(0, padding)
    implicitHeight: body.childrenRect.height + 2 * Math.max(0, padding)

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.pressed ? root.pressedColor : "transparent"
        Behavior on color { ColorAnimation { duration: 110 } }
    }
    Item {
        id: body
        x: root.padding < 0 ? (root.width - childrenRect.width) / 2 : root.padding
        y: root.padding < 0 ? (root.height - childrenRect.height) / 2 : root.padding
        width: root.padding < 0 ? childrenRect.width : root.width - 2 * root.padding
        height: root.padding < 0 ? childrenRect.height : root.height - 2 * root.padding
    }
    FocusRing { controlRadius: root.radius }
    MouseArea {
        id: area
        anchors.fill: parent
        onPressed: root.tapDown()
        onClicked: root.tapped()
        onPressAndHold: root.longPressed()
    }
}
