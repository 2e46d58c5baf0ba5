import QtQuick
import Zelmor.Widgets

// The main button of a guild dialog: accent fill, white bold text.
HoverButton {
    id: root
    property string text: ""
    property color fill: ViewEnv.tokens.accent
    height: 44
    radius: 12
    padding: 0
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.hovered ? Qt.rgba(root.fill.r, root.fill.g, root.fill.b, 0.85) : root.fill
    }
    Text {
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        font: Style.ts(14.5, 700)
        color: "white"
    }
}
