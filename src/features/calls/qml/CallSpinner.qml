import QtQuick
import QtQuick.Shapes
import Zelmor.Widgets

// A turning arc (252 degrees) that tells a call is still connecting.
Item {
    id: root
    property color color: "white"
    width: 24
    height: 24

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: root.color
            strokeWidth: 2.5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 12
                centerY: 12
                radiusX: 10.75
                radiusY: 10.75
                startAngle: 0
                sweepAngle: 252
            }
        }
    }
    RotationAnimation on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: root.visible
    }
}
