import QtQuick
import Zelmor.Widgets

// A round 32 px icon button of the sidebar.
HoverButton {
    id: button
    property string path
    property real iconSize: 17

    width: 32
    height: 32
    radius: 16
    hoverColor: nav.hover

    NavColors {
        id: nav
    }
    SvgIcon {
        width: button.iconSize
        height: button.iconSize
        size: button.iconSize
        path: button.path
        color: nav.icon
        strokeWidth: 1.9
    }
}
