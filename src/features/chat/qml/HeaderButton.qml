import QtQuick
import Zelmor.Widgets

// A 32 px round icon button of the chat header.
HoverButton {
    id: button
    property string path
    property real stroke: 1.8
    property bool active: false

    width: 32
    height: 32
    radius: 16
    hoverColor: ViewEnv.dark ? "#14FFFFFF" : "#14000000"

    Item {
        width: 32
        height: 32
        Rectangle {
            visible: button.active
            anchors.fill: parent
            radius: 16
            color: ViewEnv.tokens.accentSoft
        }
        SvgIcon {
            anchors.centerIn: parent
            width: 16.5
            height: 16.5
            size: 16.5
            path: button.path
            strokeWidth: button.stroke
            color: button.active ? ViewEnv.tokens.accentText : (ViewEnv.dark ? "#99FFFFFF" : ViewEnv.tokens.dim)
        }
    }
}
