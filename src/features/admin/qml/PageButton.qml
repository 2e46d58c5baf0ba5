import QtQuick
import Zelmor.Widgets

// A page's secondary button, 42 px: "plain" (text on the card colour, a thin border), "danger" (the red text
// style of the admin rights page) or "dangerFill" (white on red).
Rectangle {
    id: root
    property string label: ""
    property string look: "plain"
    signal tapped()

    implicitWidth: 120
    implicitHeight: 42
    radius: 12
    color: look === "dangerFill" ? "#E0556A" : ViewEnv.tokens.cardBg
    border.width: look === "dangerFill" ? 0 : 1
    border.color: look === "danger" ? "#55FF7D8A" : ViewEnv.tokens.border

    Text {
        anchors.centerIn: parent
        width: parent.width - 16
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: root.label
        textFormat: Text.PlainText
        font: Style.ts(13.5, 600)
        color: root.look === "dangerFill" ? "white" : root.look === "danger" ? "#FF7D8A" : ViewEnv.tokens.text
    }
    MouseArea { anchors.fill: parent; onClicked: root.tapped() }
}
