import QtQuick
import Zelmor
import Zelmor.Widgets

// The drag handle between the sidebar and the conversation: drag to resize, double click for the default.
Item {
    id: root
    property real gap: 6
    readonly property bool active: area.containsMouse || ShellLayout.dragging
    width: Math.max(10, gap)

    Rectangle {
        anchors.centerIn: parent
        width: root.active ? 3 : 2
        height: Math.max(0, root.height - 12)
        radius: 2
        color: root.active ? ViewEnv.tokens.accent : ViewEnv.tokens.border
        Behavior on width { NumberAnimation { duration: 120 } }
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.SizeHorCursor
        onPressed: mouse => ShellLayout.beginSidebarDrag(mapToItem(null, mouse.x, 0).x)
        onPositionChanged: mouse => ShellLayout.dragSidebarTo(mapToItem(null, mouse.x, 0).x)
        onReleased: ShellLayout.endSidebarDrag()
        onCanceled: ShellLayout.endSidebarDrag()
        onDoubleClicked: ShellLayout.resetSidebar()
    }
}
