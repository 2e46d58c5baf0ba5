import QtQuick
import Zelmor.Widgets

// A row of a guild menu: its text at the left, a hover fill.
HoverButton {
    id: root
    property string text: ""
    property color color: ViewEnv.tokens.text
    property int weight: 400
    width: parent ? parent.width : 200
    height: visible ? 36 : 0
    radius: 10
    padding: 0
    hoverColor: ViewEnv.tokens.hover
    Text {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textFormat: Text.PlainText
        font: Style.ts(14, root.weight)
        color: root.color
    }
}
