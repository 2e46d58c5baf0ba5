import QtQuick
import Zelmor.Widgets

// A bar action: 15 px icon and label in one colour.
HoverButton {
    id: root
    property string label: ""
    property string icon: ""
    property color tint: ViewEnv.tokens.accentText
    height: 34
    radius: 10
    padding: 10
    hoverColor: ViewEnv.tokens.hover
    Row {
        spacing: 6
        anchors.verticalCenter: parent.verticalCenter
        SvgIcon { anchors.verticalCenter: parent.verticalCenter; path: root.icon; size: 15; color: root.tint }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.tint
            font: Style.ts(13, 600)
        }
    }
}
