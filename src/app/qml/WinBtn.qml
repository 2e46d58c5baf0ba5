import QtQuick
import Zelmor.Widgets

// A window button: a 46 x 34 cell with a 12-unit line icon; filled while hovered.
Item {
    id: root
    property string icon: ""
    property real iconSize: 11
    property color iconColor: "white"
    property color hoverFill: "transparent"
    property color hoverIconColor: iconColor
    readonly property bool hovered: area.containsMouse
    signal tapped()
    // Named for screen readers; the window manager's own keys move and close the window, so it is no Tab stop.
    property string accessibleName: ""
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: root.tapped()

    width: 46
    height: 34

    Rectangle {
        anchors.fill: parent
        color: root.hovered ? root.hoverFill : "transparent"
    }
    SvgIcon {
        anchors.centerIn: parent
        width: root.iconSize
        height: root.iconSize
        size: root.iconSize
        path: root.icon
        viewBox: "0 0 12 12"
        strokeWidth: 1.2
        color: root.hovered ? root.hoverIconColor : root.iconColor
        // The sign-in title bar's icons are the only small pictures of its screen: in the atlas they alone
        // would allocate all of it.
        atlas: false
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
