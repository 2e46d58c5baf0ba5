import QtQuick
import Zelmor.Widgets

// One emoji of the reaction strip: a circle, filled when it is the user's reaction, grown under the pointer.
Rectangle {
    id: cell
    property string emoji
    property bool chosen: false
    property real size: 34
    signal tapped

    objectName: "reactEmoji"
    width: size
    height: size
    radius: size / 2
    color: chosen ? Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.24)
                  : (area.containsMouse ? ViewEnv.tokens.hover : "transparent")
    Text {
        anchors.centerIn: parent
        text: cell.emoji
        textFormat: Text.PlainText
        font.pixelSize: cell.size * 0.56
        scale: area.containsMouse ? 1.22 : 1
        Behavior on scale {
            NumberAnimation {
                duration: 110
                easing.type: Easing.OutCubic
            }
        }
    }
    ControlArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: cell.tapped()
    }
}
