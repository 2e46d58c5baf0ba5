import QtQuick
import Zelmor.Widgets

// A round 42 px button of the viewer's chrome: a dark disc with a white line icon and a tooltip.
HoverButton {
    id: btn
    property string icon
    property string label
    width: 42
    height: 42
    radius: 21
    hoverColor: Qt.rgba(1, 1, 1, 0.14)
    Behavior on opacity { NumberAnimation { duration: 180 } }
    Rectangle { anchors.fill: parent; radius: 21; color: Qt.rgba(0, 0, 0, 0.7); z: -1 }
    SvgIcon { path: btn.icon; size: 20; strokeWidth: 2; color: "white" }
    ToolTipLabel { text: ViewEnv.tr(btn.label, ViewEnv.localeRev); shown: btn.hovered }
}
