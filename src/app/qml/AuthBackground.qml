import QtQuick
import QtQuick.Shapes

// The sign-in backdrop: a dark base with one violet radial glow fading in from the top edge. The base and the
// glow are drawn once into a layer of their own, so a frame of a small animation on the card (the title's
// wave) does not shade the gradient over the whole window again.
Item {
    id: root
    property bool compact: false
    default property alias content: body.data
    readonly property real glowRadius: (compact ? 1.3 : 1.6) * Math.min(width, height) * 0.6

    Rectangle {
        objectName: "authBackdrop"
        anchors.fill: parent
        color: "#0B0A12"
        layer.enabled: true
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillGradient: RadialGradient {
                    centerX: root.width / 2 * (1 + (root.compact ? 0 : -0.6))
                    centerY: root.height / 2 * (1 + (root.compact ? -1.1 : -1.0))
                    centerRadius: root.glowRadius
                    focalX: centerX
                    focalY: centerY
                    GradientStop { position: 0.0; color: root.compact ? "#663F2A9E" : "#59382491" }
                    GradientStop { position: 1.0; color: "#000B0A12" }
                }
                startX: 0; startY: 0
                PathLine { x: root.width; y: 0 }
                PathLine { x: root.width; y: root.height }
                PathLine { x: 0; y: root.height }
                PathLine { x: 0; y: 0 }
            }
        }
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
