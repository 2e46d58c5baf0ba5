import QtQuick
import Zelmor.Widgets

// The sign-in backdrop: a dark base with one violet radial glow fading in from the top edge, as one opaque
// vertex-coloured mesh over the window's own colour: each frame of the card's small animations redraws the
// whole window, and a layer texture or a gradient shader over it cost several times a plain fill.
Item {
    id: root
    property bool compact: false
    default property alias content: body.data
    readonly property real glowRadius: (compact ? 1.3 : 1.6) * Math.min(width, height) * 0.6

    GlowBackdrop {
        objectName: "authBackdrop"
        anchors.fill: parent
        fillsWindow: true
        color: "#0B0A12"
        glowColor: root.compact ? "#663F2A9E" : "#59382491"
        glowCenter: Qt.point(root.width / 2 * (1 + (root.compact ? 0 : -0.6)),
                             root.height / 2 * (1 + (root.compact ? -1.1 : -1.0)))
        glowRadius: root.glowRadius
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
