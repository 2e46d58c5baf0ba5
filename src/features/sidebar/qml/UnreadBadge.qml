import QtQuick
import Zelmor.Widgets

// The unread count of a chat; grey with dimmed digits when the chat is muted.
Rectangle {
    id: badge
    property int count: 0
    property bool muted: false
    property bool ring: false

    width: Math.max(17, label.implicitWidth + 10)
    height: 17
    radius: 9
    color: muted ? Qt.rgba(1, 1, 1, 0x26 / 255) : ViewEnv.tokens.accent
    border.width: ring ? 1.5 : 0
    border.color: ViewEnv.tokens.panel
    Text {
        id: label
        objectName: "unreadCount"
        anchors.centerIn: parent
        text: badge.count
        textFormat: Text.PlainText
        font: Style.ts(9.5, 700)
        color: badge.muted ? Qt.rgba(1, 1, 1, 0x94 / 255) : "white"
    }
}
