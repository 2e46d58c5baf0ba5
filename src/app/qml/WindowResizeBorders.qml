import QtQuick
import Zelmor

// Resize borders of the frameless window: edges and corners start a resize through the window system.
Item {
    id: root
    readonly property real edge: 5
    readonly property real corner: 10
    visible: !WindowControls.maximized && !WindowControls.fullScreen

    component Border: MouseArea {
        property int edges: 0
        acceptedButtons: Qt.LeftButton
        onPressed: WindowControls.startResize(edges)
    }

    Border { edges: Qt.LeftEdge; cursorShape: Qt.SizeHorCursor; x: 0; y: root.corner; width: root.edge; height: root.height - 2 * root.corner }
    Border { edges: Qt.RightEdge; cursorShape: Qt.SizeHorCursor; x: root.width - root.edge; y: root.corner; width: root.edge; height: root.height - 2 * root.corner }
    Border { edges: Qt.TopEdge; cursorShape: Qt.SizeVerCursor; x: root.corner; y: 0; width: root.width - 2 * root.corner; height: root.edge }
    Border { edges: Qt.BottomEdge; cursorShape: Qt.SizeVerCursor; x: root.corner; y: root.height - root.edge; width: root.width - 2 * root.corner; height: root.edge }
    Border { edges: Qt.LeftEdge | Qt.TopEdge; cursorShape: Qt.SizeFDiagCursor; x: 0; y: 0; width: root.corner; height: root.corner }
    Border { edges: Qt.RightEdge | Qt.BottomEdge; cursorShape: Qt.SizeFDiagCursor; x: root.width - root.corner; y: root.height - root.corner; width: root.corner; height: root.corner }
    Border { edges: Qt.RightEdge | Qt.TopEdge; cursorShape: Qt.SizeBDiagCursor; x: root.width - root.corner; y: 0; width: root.corner; height: root.corner }
    Border { edges: Qt.LeftEdge | Qt.BottomEdge; cursorShape: Qt.SizeBDiagCursor; x: 0; y: root.height - root.corner; width: root.corner; height: root.corner }
}
