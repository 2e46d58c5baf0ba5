import QtQuick
import Zelmor.Widgets

// A solid-to-clear veil along the top or bottom edge of a stack; it blurs nothing and takes no input.
Rectangle {
    id: root
    property bool atTop: true
    readonly property color veil: ViewEnv.dark ? "#F208080B" : "#F7F7F7F9"
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    y: atTop || !parent ? 0 : parent.height - height
    enabled: false
    gradient: Gradient {
        GradientStop { position: 0.0; color: root.atTop ? root.veil : Qt.rgba(root.veil.r, root.veil.g, root.veil.b, 0) }
        GradientStop { position: 1.0; color: root.atTop ? Qt.rgba(root.veil.r, root.veil.g, root.veil.b, 0) : root.veil }
    }
}
