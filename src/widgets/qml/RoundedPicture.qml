import QtQuick
import Zelmor.Widgets

// A picture with rounded corners, cut as a cropping Image would fill the item, drawn in one pass straight from the
// picture's texture: a mask over layers draws the picture and the mask offscreen at the item's size on every
// frame the size changes, which a flying picture does on each.
ShaderEffect {
    id: root
    // An Image (any texture provider whose implicit size is its picture's size).
    property Item source: null
    property real radius: 0

    readonly property size size: Qt.size(width, height)
    // The centred part of the picture that covers the item with the picture's aspect kept.
    readonly property vector4d crop: {
        const pw = source ? source.implicitWidth : 0, ph = source ? source.implicitHeight : 0
        if (pw <= 0 || ph <= 0 || width <= 0 || height <= 0)
            return Qt.vector4d(0, 0, 1, 1)
        const itemAspect = width / height, pictureAspect = pw / ph
        if (pictureAspect > itemAspect) {
            const w = itemAspect / pictureAspect
            return Qt.vector4d((1 - w) / 2, 0, w, 1)
        }
        const h = pictureAspect / itemAspect
        return Qt.vector4d(0, (1 - h) / 2, 1, h)
    }
    visible: source !== null && (source.status === undefined || source.status === Image.Ready)
    fragmentShader: "qrc:/Zelmor/Widgets/shaders/roundedpicture.frag.qsb"

    // Without a graphics API the picture is painted.
    PaintedEffect {
        anchors.fill: parent
        source: root.source
        radius: root.radius
        crop: root.crop
    }
}
