import QtQuick
import Zelmor.Widgets

// One clickable row of a call menu: lighter under the pointer and a pointing hand while it can act; a row
// that cannot act takes the click and does nothing.
Rectangle {
    id: row
    property bool active: true
    readonly property bool hovered: area.containsMouse
    signal tapped()
    width: parent ? parent.width : 0
    radius: 8
    color: row.active && row.hovered ? "#1FFFFFFF" : "transparent"

    ControlArea {
        accessibleRole: Accessible.MenuItem
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: row.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (row.active) row.tapped()
    }
}
