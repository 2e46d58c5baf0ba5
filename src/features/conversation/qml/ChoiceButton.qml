import QtQuick
import Zelmor.Widgets

// A full-width dialog button: danger (red), normal (accent) or cancel (muted, framed).
Rectangle {
    id: button
    property string label
    property string look: "normal"
    signal tapped

    height: 41
    radius: 11
    color: look === "danger" ? Qt.rgba(1, 0x4D / 255, 0x67 / 255, 0x22 / 255)
         : look === "cancel" ? ViewEnv.tokens.cardBg : ViewEnv.tokens.accentSoft
    border.width: look === "cancel" ? 1 : 0
    border.color: ViewEnv.tokens.border
    Text {
        anchors.centerIn: parent
        text: button.label
        textFormat: Text.PlainText
        font: Style.ts(13.5, 600)
        color: button.look === "danger" ? "#FF6B7E" : button.look === "cancel" ? ViewEnv.tokens.dim
                                                                             : ViewEnv.tokens.accentText
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.tapped()
    }
}
