import QtQuick
import Zelmor.Widgets

// One perk group of the paid-tier page: an icon and the title, then the items as bullets.
Column {
    id: root
    property string icon: ""
    property string title: ""
    property var items: []
    spacing: 4
    topPadding: 10
    bottomPadding: 10
    Row {
        spacing: 10
        SvgIcon {
            width: 19
            height: 19
            path: root.icon
            strokeWidth: 1.8
            color: ViewEnv.tokens.accent
        }
        Text {
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: ViewEnv.tokens.text
        }
    }
    Repeater {
        model: root.items
        Text {
            required property string modelData
            leftPadding: 29
            width: root.width
            wrapMode: Text.Wrap
            text: "•  " + ViewEnv.tr(modelData, ViewEnv.localeRev)
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: ViewEnv.tokens.dim
        }
    }
    Rectangle {
        width: root.width
        height: 1
        color: ViewEnv.tokens.border
    }
}
