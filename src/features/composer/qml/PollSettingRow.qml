import QtQuick
import Zelmor.Widgets

// One setting of the new poll dialog: a coloured icon tile, the title over its subtitle, and a switch pill.
HoverButton {
    id: row
    property string title
    property string subtitle
    property string icon
    property color tint: ViewEnv.tokens.accent
    property bool checked: false
    property bool disabled: false

    height: 52
    radius: 12
    hoverColor: disabled ? "transparent" : ViewEnv.tokens.hover
    opacity: disabled ? 0.45 : 1
    enabled: !disabled

    Item {
        width: row.width
        height: row.height
        Rectangle {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 9
            color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, 0.18)
            SvgIcon {
                anchors.centerIn: parent
                width: 17
                height: 17
                size: 17
                strokeWidth: 1.8
                color: row.tint
                path: row.icon
            }
        }
        Column {
            x: 50
            width: parent.width - 50 - 60
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: parent.width
                elide: Text.ElideRight
                text: ViewEnv.tr(row.title, ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: ViewEnv.tokens.text
                font: Style.ts(13.5, 600)
            }
            Text {
                width: parent.width
                elide: Text.ElideRight
                text: ViewEnv.tr(row.subtitle, ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: ViewEnv.tokens.faint
                font: Style.ts(11.5)
            }
        }
        Rectangle {
            objectName: "switch"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 42
            height: 24
            radius: 12
            color: row.checked ? ViewEnv.tokens.accent : "transparent"
            border.color: row.checked ? ViewEnv.tokens.accent : ViewEnv.tokens.border
            Rectangle {
                x: row.checked ? parent.width - width - 3 : 3
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                radius: 9
                color: row.checked ? "white" : ViewEnv.tokens.border
            }
        }
    }
}
