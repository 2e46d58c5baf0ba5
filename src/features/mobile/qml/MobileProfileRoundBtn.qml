import QtQuick
import Zelmor.Widgets

// A round button on the profile banner: a dark veil circle with a white line icon.
PressScale {
    id: root
    property string icon: ""
    width: 40
    height: 40
    pressedScale: 0.94
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: "#33000000"
        SvgIcon {
            anchors.centerIn: parent
            path: root.icon
            size: 20
            strokeWidth: 2
            color: "white"
        }
    }
}
