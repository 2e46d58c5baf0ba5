import QtQuick
import Zelmor.Widgets

// A full-width card button with an optional icon and a centred label.
HoverButton {
    id: root
    property string label: ""
    property string icon: ""
    property color labelColor: ViewEnv.tokens.text
    readonly property var t: ViewEnv.tokens
    height: 44
    radius: 12
    hoverColor: root.t.hover
    Rectangle {
        width: root.width
        height: root.height
        radius: 12
        color: root.t.cardBg
        border.color: root.t.border
        Row {
            anchors.centerIn: parent
            spacing: 8
            SvgIcon {
                visible: root.icon !== ""
                anchors.verticalCenter: parent.verticalCenter
                path: root.icon
                size: 16
                color: root.labelColor
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                color: root.labelColor
                font: Style.ts(13.5, 600)
            }
        }
    }
}
