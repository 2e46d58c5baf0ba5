import QtQuick
import Zelmor.Widgets

// What lies behind a floating bar, blurred (sigma 14) and cut to the bar's rounded shape: the bar's glass
// plate goes over it, so moving content under the bar never reads through. `backdrop` is the item behind,
// which must not contain the bar.
// The backdrop is taken at a quarter of its resolution (for sigma 14) and blurred along each axis in turn, the
// second pass cutting the rounded shape: two small offscreen textures and no mask, where a full-size blur of
// 63 samples a pixel and a mask over it cost four textures and most of a software renderer's frame. Without a
// graphics API it is taken at its own size and painted blurred (see `behind`).
Item {
    id: root
    property Item backdrop: null
    property real radius: 14
    property real sigma: 14
    // Where this item sits in the backdrop's coordinates, bound by the owner (a binding cannot follow moves of
    // ancestors on its own).
    property point at: Qt.point(0, 0)
    // The colour the backdrop stands on when it does not draw its own ground (a list's rows between their
    // bubbles): the blur is laid over it, so what lies under the bar cannot show through a blur that is clear.
    property color ground: "transparent"
    // Room around the bar taken into the blur, so its edges do not fade into nothing.
    readonly property real margin: 3 * root.sigma
    // The shader's kernel has a sigma of 3.5 texels: the backdrop is scaled down to match.
    readonly property real scale: Math.max(1, root.sigma / 3.5)
    readonly property size taken: Qt.size(Math.max(1, Math.ceil((width + 2 * margin) / scale)),
                                          Math.max(1, Math.ceil((height + 2 * margin) / scale)))
    // The bar's own part of the taken rectangle, margins left out.
    readonly property vector4d barCrop: {
        const w = root.width + 2 * root.margin, h = root.height + 2 * root.margin
        return Qt.vector4d(root.margin / w, root.margin / h, root.width / w, root.height / h)
    }

    visible: root.backdrop !== null
    Rectangle {
        anchors.fill: parent
        visible: root.ground.a > 0
        radius: root.radius
        color: root.ground
    }
    // Made only while there is a backdrop: a source taken is drawn offscreen for as long as it is taken.
    Loader {
        anchors.fill: parent
        active: root.backdrop !== null
        sourceComponent: Item {
            ShaderEffectSource {
                id: behind
                width: root.taken.width
                height: root.taken.height
                sourceItem: root.backdrop
                sourceRect: Qt.rect(root.at.x - root.margin, root.at.y - root.margin, root.width + 2 * root.margin,
                                    root.height + 2 * root.margin)
                // The software renderer takes it whole and the painted blur works at full size: a layer drawn
                // scaled down drew its icons through the raster engine's scaled image path, which crashed.
                textureSize: root.GraphicsInfo.api === GraphicsInfo.Software ? Qt.size(0, 0) : root.taken
                live: true
                hideSource: false
                visible: false
            }
            // Without a graphics API the blur is painted from the one small texture.
            Loader {
                anchors.fill: parent
                sourceComponent: root.GraphicsInfo.api === GraphicsInfo.Software ? painted : shaded
            }
            Component {
                id: painted
                PaintedEffect {
                    objectName: "backdropBlur"
                    source: behind
                    blur: root.sigma
                    radius: root.radius
                    crop: root.barCrop
                }
            }
            Component {
                id: shaded
                Item {
                    ShaderEffect {
                        id: across
                        width: root.taken.width
                        height: root.taken.height
                        visible: false
                        property variant source: behind
                        readonly property size size: Qt.size(width, height)
                        readonly property real radius: 0
                        readonly property vector2d direction: Qt.vector2d(1 / root.taken.width, 0)
                        readonly property vector4d crop: Qt.vector4d(0, 0, 1, 1)
                        fragmentShader: "qrc:/Zelmor/Widgets/shaders/backdropblur.frag.qsb"
                    }
                    ShaderEffectSource {
                        id: acrossTexture
                        width: root.taken.width
                        height: root.taken.height
                        sourceItem: across
                        textureSize: root.taken
                        hideSource: true
                        visible: false
                    }
                    ShaderEffect {
                        objectName: "backdropBlur"
                        anchors.fill: parent
                        property variant source: acrossTexture
                        readonly property size size: Qt.size(width, height)
                        readonly property real radius: root.radius
                        readonly property vector2d direction: Qt.vector2d(0, 1 / root.taken.height)
                        readonly property vector4d crop: root.barCrop
                        fragmentShader: "qrc:/Zelmor/Widgets/shaders/backdropblur.frag.qsb"
                    }
                }
            }
        }
    }
}
