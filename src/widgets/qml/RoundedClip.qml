import QtQuick
import Zelmor.Widgets

// A layer cut to a rounded rectangle of its item's size, antialiased, in one pass over the layer's texture:
// `layer.effect: RoundedClip { radius: 12 }`. A mask item would be drawn offscreen as a second texture.
ShaderEffect {
    id: root
    property variant source
    property real radius: 0

    readonly property size size: Qt.size(width, height)
    readonly property vector4d crop: Qt.vector4d(0, 0, 1, 1)
    fragmentShader: "qrc:/Zelmor/Widgets/shaders/roundedpicture.frag.qsb"

    // Without a graphics API the cut is painted.
    PaintedEffect {
        anchors.fill: parent
        source: root.source
        radius: root.radius
    }
}
