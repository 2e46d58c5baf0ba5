import QtQuick
import Zelmor.Widgets

// Three voice-activity bars that dance while someone speaks; still at half height otherwise or when the
// system asks for less motion.
Item {
    id: root
    property color color: "white"
    property bool active: false
    property real barHeight: 12
    readonly property bool moving: root.active && !ViewEnv.reduceMotion
    property real t: 0.5

    width: 11
    height: root.barHeight

    NumberAnimation on t {
        id: cycle
        from: 0
        to: 1
        duration: 900
        loops: Animation.Infinite
        running: root.moving
        onRunningChanged: if (!running) root.t = 0.5
    }

    Repeater {
        model: [0.0, 0.2, 0.45]
        delegate: Rectangle {
            required property real modelData
            required property int index
            objectName: "bar" + index
            width: 2.5
            radius: 1.5
            color: root.color
            x: index * (root.width - width) / 2
            height: root.moving
                    ? root.barHeight * Math.max(0.25, Math.min(1.0, 0.5 + 0.5 * Math.sin(2 * Math.PI * (root.t + modelData))))
                    : root.barHeight * 0.5
            y: (root.height - height) / 2
        }
    }
}
