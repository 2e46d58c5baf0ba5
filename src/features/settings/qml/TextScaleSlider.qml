import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Settings

// The text-size slider from 0.85 to 1.3: a track, the filled part and a knob. Each press and drag step
// reports a new factor, continuous or (quantised) in steps of 0.05.
Item {
    id: root
    property real value: 1.0
    property bool quantised: true
    readonly property real fraction: SettingsFormat.scaleFraction(value)
    signal moved(real value)
    height: 24

    Rectangle {
        y: 10
        width: parent.width
        height: 4
        radius: 2
        color: ViewEnv.tokens.border
    }
    Rectangle {
        y: 10
        width: Math.max(0.001, root.fraction * parent.width)
        height: 4
        radius: 2
        color: ViewEnv.tokens.accent
    }
    Rectangle {
        objectName: "sliderKnob"
        x: root.fraction * Math.max(0, root.width - 16)
        y: 4
        width: 16
        height: 16
        radius: 8
        color: ViewEnv.tokens.accent
        border.width: 2
        border.color: "white"
    }
    MouseArea {
        anchors.fill: parent
        preventStealing: true
        onPressed: mouse => root.report(mouse.x)
        onPositionChanged: mouse => root.report(mouse.x)
    }
    function report(x) {
        const f = x / Math.max(1, width)
        root.moved(quantised ? SettingsFormat.scaleAt(f) : SettingsFormat.scaleValue(f))
    }
}
