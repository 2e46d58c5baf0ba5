import QtQuick
import Zelmor.Widgets

// One drawer entry: a line icon and its label; hover shows the fill.
HoverButton {
    id: root
    property string icon: ""
    property string label: ""
    width: parent ? parent.width : 270
    height: 42
    hoverColor: ViewEnv.tokens.hover
    radius: 12
    padding: 10

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 13
        SvgIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            size: 18
            path: root.icon
            color: ViewEnv.tokens.dim
            strokeWidth: 1.8
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            color: ViewEnv.tokens.text
            font: Style.ts(13.5, 500)
        }
    }
}
