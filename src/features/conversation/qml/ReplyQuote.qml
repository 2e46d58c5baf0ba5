import QtQuick
import Zelmor.Widgets

// The quoted message above a reply; a tap jumps to it.
Item {
    id: reply
    property string name: ""
    property string text: ""
    property bool out: false
    signal open

    objectName: "replyQuote"
    implicitWidth: Math.min(Math.max(replyName.implicitWidth, replyText.implicitWidth), 280) + 22
    implicitHeight: quote.height + 6

    Rectangle {
        id: quote
        width: parent.width
        height: lines.implicitHeight + 10
        radius: 9
        color: reply.out ? "#26FFFFFF" : ViewEnv.tokens.accentSoft
        clip: true
        Rectangle {
            width: 2
            height: parent.height
            color: reply.out ? "white" : ViewEnv.tokens.accentText
        }
        Column {
            id: lines
            x: 12
            y: 5
            width: parent.width - 22
            Text {
                id: replyName
                objectName: "replyQuoteName"
                width: parent.width
                text: reply.name
                textFormat: Text.PlainText
                font: Style.ts(12, 600)
                color: reply.out ? "white" : ViewEnv.tokens.accentText
                elide: Text.ElideRight
            }
            Text {
                id: replyText
                objectName: "replyQuoteText"
                width: parent.width
                text: reply.text
                textFormat: Text.PlainText
                font: Style.ts(12)
                color: reply.out ? "#CCFFFFFF" : ViewEnv.tokens.dim
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: reply.open()
        }
    }
}
