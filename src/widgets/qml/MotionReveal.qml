import QtQuick
import Zelmor.Widgets

// Staggered entrance of a list item: fades in and slides from its offsets, 40 ms later per index.
Item {
    id: root
    default property alias content: body.data
    property int index: 0
    property bool animate: true
    property real dx: 0
    property real dy: 10
    property real t: animate ? 0 : 1
    readonly property real eased: 1 - Math.pow(1 - t, 3)

    implicitWidth: body.childrenRect.width
    implicitHeight: body.childrenRect.height

    Item {
        id: body
        anchors.fill: parent
        opacity: Math.min(1, 1.35 * root.eased)
        transform: Translate { x: root.dx * (1 - root.eased); y: root.dy * (1 - root.eased) }
    }
    SequentialAnimation {
        running: root.animate
        PauseAnimation { duration: Effects.staggerDelayMs(root.index) }
        NumberAnimation { target: root; property: "t"; to: 1; duration: 280 }
    }
}
