import QtQuick
import Zelmor.Widgets

// A 40 px round button of the composer with a 19 px line icon.
HoverButton {
    id: button
    property string path
    property bool filled: false

    width: 40
    height: 40
    radius: 20
    hoverColor: filled ? "transparent" : ViewEnv.tokens.hover

    Item {
        width: 40
        height: 40
        Rectangle {
            visible: button.filled
            anchors.fill: parent
            radius: 20
            color: ViewEnv.tokens.accent
        }
        SvgIcon {
            anchors.centerIn: parent
            width: 19
            height: 19
            size: 19
            path: button.path
            strokeWidth: 1.9
            color: button.filled ? "white" : ViewEnv.tokens.dim
        }
    }
}
