import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Mobile

// The font-size slider: a tap or a drag anywhere on it asks for the scale at that point, step by step.
Item {
    id: root
    property real value: 1
    readonly property real fraction: MobilePagesLook.fontSliderFraction(value)
    signal moved(real value)

    height: 26
    Rectangle {
        width: parent.width
        height: 4
        radius: 2
        y: (parent.height - height) / 2
        color: ViewEnv.tokens.border
    }
    Rectangle {
        objectName: "sliderFill"
        width: Math.max(2, root.fraction * parent.width)
        height: 4
        radius: 2
        y: (parent.height - height) / 2
        color: ViewEnv.tokens.accent
    }
    Rectangle {
        objectName: "sliderKnob"
        x: root.fraction * (parent.width - width)
        y: (parent.height - height) / 2
        width: 18
        height: 18
        radius: 9
        color: ViewEnv.tokens.accent
        border.width: 2
        border.color: "white"
    }
    MouseArea {
        anchors.fill: parent
        preventStealing: true
        onPressed: mouse => root.moved(MobilePagesLook.fontScaleAt(mouse.x, width))
        onPositionChanged: mouse => root.moved(MobilePagesLook.fontScaleAt(mouse.x, width))
        onDoubleClicked: mouse => root.moved(MobilePagesLook.fontScaleAt(mouse.x, width))
    }
}
