import QtQuick
import Zelmor.Widgets

// The round check in front of a row while messages are selected.
Rectangle {
    id: check
    objectName: "selectCheck"
    property bool selected: false
    width: 22
    height: 22
    radius: 11
    color: selected ? ViewEnv.tokens.accent : "transparent"
    border.width: 2
    border.color: selected ? ViewEnv.tokens.accent : ViewEnv.tokens.borderHi
    SvgIcon {
        visible: check.selected
        anchors.centerIn: parent
        width: 12
        height: 12
        size: 12
        strokeWidth: 3
        color: "white"
        path: "M20 6 9 17l-5-5"
    }
}
