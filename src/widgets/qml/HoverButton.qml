import QtQuick
import Zelmor.Widgets

// A tap target that shows a fill while the mouse is over it; the whole box takes hits.
Item {
    id: root
    default property alias content: body.data
    property color hoverColor: "transparent"
    property real radius: 0
    property real padding: -1 // none: the child is centred
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding
    readonly property bool hovered: area.containsMouse
    signal tapped()
    signal secondaryTapped(point windowPos)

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
    // The menu key and Shift+F10 open what a right click opens, at the control's centre.
    Keys.onPressed: event => event.accepted = Access.isMenuKey(event.key, event.modifiers) && root.menuByKey()
    function menuByKey() { root.secondaryTapped(root.mapToItem(null, root.width / 2, root.height / 2)); return true }

    implicitWidth: body.childrenRect.width + Math.max(0, leftPadding) + Math.max(0, rightPadding)
    implicitHeight: body.childrenRect.height + Math.max(0, topPadding) + Math.max(0, bottomPadding)

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.hovered ? root.hoverColor : "transparent"
    }
    Item {
        id: body
        x: root.padding < 0 ? (root.width - childrenRect.width) / 2 : root.leftPadding
        y: root.padding < 0 ? (root.height - childrenRect.height) / 2 : root.topPadding
        width: root.padding < 0 ? childrenRect.width : root.width - root.leftPadding - root.rightPadding
        height: root.padding < 0 ? childrenRect.height : root.height - root.topPadding - root.bottomPadding
    }
    FocusRing { controlRadius: root.radius }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => mouse.button === Qt.RightButton ? root.secondaryTapped(mapToItem(null, mouse.x, mouse.y)) : root.tapped()
    }
}
