import QtQuick

// A thin slider: a press or a drag reports the fraction under the pointer, on every move.
Item {
    id: slider
    property real value: 0
    property real buffered: 0
    property color color: "white"
    property bool seek: false
    signal moved(real value)
    height: 24
    readonly property real shown: Math.max(0, Math.min(1, area.pressed && seek ? area.held : value))
    Rectangle { y: (parent.height - 3.5) / 2; width: parent.width; height: 3.5; radius: 1.75; color: Qt.rgba(1, 1, 1, 0.25) }
    Rectangle { visible: slider.buffered > 0; y: (parent.height - 3.5) / 2; width: Math.min(1, slider.buffered) * parent.width; height: 3.5; radius: 1.75; color: Qt.rgba(1, 1, 1, 0.2) }
    Rectangle { y: (parent.height - 3.5) / 2; width: slider.shown * parent.width; height: 3.5; radius: 1.75; color: slider.color }
    Rectangle {
        readonly property real r: area.containsMouse || area.pressed ? 6.5 : 4.5
        x: slider.shown * slider.width - r; y: slider.height / 2 - r
        width: 2 * r; height: 2 * r; radius: r; color: slider.color
    }
    MouseArea {
        id: area
        property real held: 0
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        function frac(x) { return Math.max(0, Math.min(1, x / width)) }
        onPressed: mouse => { held = frac(mouse.x); slider.moved(held) }
        onPositionChanged: mouse => { if (pressed) { held = frac(mouse.x); slider.moved(held) } }
        onReleased: mouse => slider.moved(held)
    }
}
