import QtQuick
import Zelmor.Widgets

// A 20 px line icon above a short label; the accent fill for the primary one, the card look otherwise.
HoverButton {
    id: root
    property bool primary: false
    property string label: ""
    property string icon: ""
    readonly property var t: ViewEnv.tokens
    height: 58
    radius: 14
    hoverColor: root.t.hover
    Rectangle {
        width: root.width
        height: root.height
        radius: 14
        color: root.primary ? root.t.accent : root.t.cardBg
        border.color: root.primary ? "transparent" : root.t.border
        Column {
            anchors.centerIn: parent
            spacing: 4
            SvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                path: root.icon
                size: 20
                color: root.primary ? "white" : root.t.accentText
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.label
                color: root.primary ? "white" : root.t.accentText
                font: Style.ts(12, 600)
            }
        }
    }
}
