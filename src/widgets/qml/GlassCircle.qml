import QtQuick
import Zelmor.Widgets

// A glass circle with an icon; with a tap action it shrinks while pressed.
PressScale {
    id: root
    property real diameter: 44
    property string icon: ""
    pressedScale: 0.94
    width: diameter
    height: diameter

    LiquidGlass {
        width: root.diameter
        height: root.diameter
        radius: root.diameter / 2
        blurSigma: 30
        fillOpacity: 0.5
        fillColor: Effects.glassPlateColor(ViewEnv.dark, Effects.glassFillAlpha())
        SvgIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            size: 20
            path: root.icon
            color: MobileTokens.glassIcon(ViewEnv.tokens)
            strokeWidth: 1.9
        }
    }
}
