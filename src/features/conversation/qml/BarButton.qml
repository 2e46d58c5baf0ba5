import QtQuick
import Zelmor.Widgets

// A 38×38 icon button of the bars.
Rectangle {
    id: button
    property string icon
    property color tint: ViewEnv.tokens.accentText
    property bool danger: false
    property string accessibleName: ""
    signal tapped

    width: 38
    height: 38
    radius: 11
    color: area.containsMouse ? (danger ? Qt.rgba(1, 0x5A / 255, 0x6E / 255, 0x1F / 255) : ViewEnv.tokens.hover)
                              : "transparent"
    SvgIcon {
        anchors.centerIn: parent
        width: 19
        height: 19
        size: 19
        path: button.icon
        color: button.tint
        strokeWidth: 1.8
    }
    ControlArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        accessibleName: button.accessibleName
        onClicked: button.tapped()
    }
}
