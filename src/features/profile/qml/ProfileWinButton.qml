import QtQuick
import Zelmor.Widgets

// A round 30 px banner button with a white line icon and a dark hover fill.
HoverButton {
    id: root
    property string icon: ""
    width: 30
    height: 30
    radius: 15
    hoverColor: "#33000000"
    SvgIcon {
        path: root.icon
        size: 16
        color: "white"
    }
}
