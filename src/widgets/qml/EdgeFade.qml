import QtQuick
import Zelmor.Widgets

// Fades its content out over `topFade` px at the top and `bottomFade` px at the bottom: the content's alpha is
// multiplied by a mask clear at both edges and opaque between, so rows scrolling under the header and the
// composer do not show through them.
Item {
    id: root
    property real topFade: 0
    property real bottomFade: 0
    // The opaque colour behind the content, when there is one. Over a solid backdrop a fade looks the same as a
    // veil of the backdrop's colour drawn over the edges, which needs no offscreen pass of the content each frame.
    property color backdrop: "transparent"
    readonly property bool veiled: backdrop.a >= 1
    default property alias content: body.data
    // The mask is opaque from `opaqueFrom` to `opaqueTo` (fractions of the height).
    readonly property real opaqueFrom: Effects.edgeFadeStop(1, height, topFade, bottomFade)
    readonly property real opaqueTo: Effects.edgeFadeStop(2, height, topFade, bottomFade)
    readonly property color clear: Qt.rgba(backdrop.r, backdrop.g, backdrop.b, 0)

    Item {
        id: body
        anchors.fill: parent
        layer.enabled: !root.veiled
        // The ramp is worked out per pixel from the two stops: no mask texture beside the content's.
        layer.effect: ShaderEffect {
            id: ramp
            property variant source
            property real opaqueFrom: root.opaqueFrom
            property real opaqueTo: root.opaqueTo
            fragmentShader: "qrc:/Zelmor/Widgets/shaders/edgefade.frag.qsb"

            // Without a graphics API the ramp is painted.
            PaintedEffect {
                anchors.fill: parent
                source: ramp.source
                fadeFrom: ramp.opaqueFrom
                fadeTo: ramp.opaqueTo
            }
        }
    }
    Rectangle {
        visible: root.veiled && height > 0
        width: root.width
        height: root.opaqueFrom * root.height
        gradient: Gradient {
            GradientStop { position: 0; color: root.backdrop }
            GradientStop { position: 1; color: root.clear }
        }
    }
    Rectangle {
        visible: root.veiled && height > 0
        y: root.opaqueTo * root.height
        width: root.width
        height: root.height - y
        gradient: Gradient {
            GradientStop { position: 0; color: root.clear }
            GradientStop { position: 1; color: root.backdrop }
        }
    }
}
