import QtQuick
import Zelmor.Widgets

// The chat-open flight: a card grows from the tapped row to the whole window while it fades out, over the
// chat screen already shown beneath. A new flight replaces a running one.
Item {
    id: root
    property rect from: Qt.rect(0, 0, 0, 0)
    property real t: 1

    function fly(rowRect) { from = rowRect; run.restart() }

    enabled: false
    Rectangle {
        visible: run.running
        x: root.from.x * (1 - root.t)
        y: root.from.y * (1 - root.t)
        width: root.from.width + (root.width - root.from.width) * root.t
        height: root.from.height + (root.height - root.from.height) * root.t
        radius: 20 * (1 - root.t)
        opacity: 1 - root.t
        color: ViewEnv.tokens.panelChat
        border.width: 1
        border.color: ViewEnv.tokens.border
    }
    NumberAnimation {
        id: run
        target: root
        property: "t"
        from: 0
        to: 1
        duration: 360
        easing.type: Easing.OutCubic
    }
}
