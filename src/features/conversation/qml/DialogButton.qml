import QtQuick
import Zelmor.Widgets

// One button of a small dialog; a ghost button is the quiet choice.
Rectangle {
    id: button
    property string label: ""
    property bool ghost: false
    signal tapped

    implicitHeight: text.implicitHeight + 22
    radius: 11
    color: ghost ? ViewEnv.tokens.cardBg : ViewEnv.tokens.accent
    border.width: ghost ? 1 : 0
    border.color: ViewEnv.tokens.border

    Text {
        textFormat: Text.PlainText
        id: text
        anchors.centerIn: parent
        text: button.label
        font: Style.ts(13.5, 600)
        color: button.ghost ? ViewEnv.tokens.dim : ViewEnv.tokens.accentText
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.tapped()
    }
}
