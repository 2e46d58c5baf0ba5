import QtQuick
import Zelmor.Widgets

// The gradient pill of a collectible user name: "✦" and, when there is one, "@" and the bare name.
GradientFill {
    id: root
    property string userName: ""
    readonly property string bare: Names.bareHandle(userName)
    css: "linear-gradient(135deg,#5C8CFF,#9D5CFF)"
    radius: 12.5
    width: row.implicitWidth + 15
    height: row.implicitHeight + 5.5

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4.375
        Text {
            text: "✦"
            color: "white"
            font: Style.ts(12.5, 700)
        }
        Text {
            visible: root.bare !== ""
            text: "@" + root.bare
            color: "white"
            font: Style.ts(12.5, 700)
            textFormat: Text.PlainText
        }
    }
}
