import QtQuick
import Qt5Compat.GraphicalEffects

// What lies behind a floating bar, blurred (sigma 14) and cut to the bar's rounded shape: the bar's glass
// plate goes over it, so moving content under the bar never reads through. `backdrop` is the item behind,
// which must not contain the bar.
Item {
    id: root
    property Item backdrop: null
    property real radius: 14
    property real sigma: 14
    // Where this item sits in the backdrop's coordinates, bound by the owner (a binding cannot follow moves of
    // ancestors on its own).
    property point at: Qt.point(0, 0)
    // Room around the bar taken into the blur, so its edges do not fade into nothing.
    readonly property real margin: 3 * root.sigma

    visible: root.backdrop !== null
    layer.enabled: visible
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: root.width
            height: root.height
            radius: root.radius
        }
    }
    ShaderEffectSource {
        id: behind
        x: -root.margin
        y: -root.margin
        width: root.width + 2 * root.margin
        height: root.height + 2 * root.margin
        sourceItem: root.backdrop
        sourceRect: Qt.rect(root.at.x - root.margin, root.at.y - root.margin, width, height)
        live: true
        hideSource: false
        visible: false
    }
    // Made only while there is a backdrop: the blur builds and compiles its shaders when it is made, which
    // costs memory and a stall for a bar that may never show.
    Loader {
        x: -root.margin
        y: -root.margin
        width: behind.width
        height: behind.height
        active: root.backdrop !== null
        sourceComponent: GaussianBlur {
            objectName: "backdropBlur"
            source: behind
            radius: 31
            samples: 63
            deviation: root.sigma
        }
    }
}
