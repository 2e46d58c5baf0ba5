import QtQuick
import Zelmor.Widgets

// A round 42 px button of the viewer's chrome: a dark disc with a white line icon and a tooltip.
ViewerHoverBox {
    id: btn
    property string icon
    property string label
    width: 42
    height: 42
    radius: 21
    fill: Qt.rgba(0, 0, 0, 0.7)
    hoverFill: Qt.rgba(1, 1, 1, 0.14)
    tip: ViewEnv.tr(label, ViewEnv.localeRev)
    Behavior on opacity { NumberAnimation { duration: 180 } }
    SvgIcon { path: btn.icon; size: 20; strokeWidth: 2; color: "white" }
}
