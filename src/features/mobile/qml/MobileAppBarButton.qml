import QtQuick
import Zelmor.Widgets

// A 38 px icon button of the app bar.
TapFill {
    id: root
    property string icon: ""
    width: 38
    height: 38
    radius: 12
    pressedColor: MobileTokens.mHover(ViewEnv.tokens)
    SvgIcon {
        path: root.icon
        size: 20
        strokeWidth: 1.9
        color: ViewEnv.tokens.text
    }
}
