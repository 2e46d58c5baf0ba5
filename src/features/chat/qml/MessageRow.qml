import QtQuick
import Zelmor.Widgets

// One message of the open chat as a plain text bubble.
Item {
    id: row
    required property int index
    required property string messageId
    required property string text
    required property bool out
    required property string timeText

    objectName: "messageRow_" + (messageId !== "" ? messageId : "idx" + index)
    height: bubble.height + 4

    Rectangle {
        id: bubble
        x: row.out ? row.width - width - 18 : 18
        y: 2
        width: Math.min(body.implicitWidth + 24 + time.implicitWidth + 8, row.width * 0.72)
        height: body.height + 14
        radius: 16
        color: row.out ? ViewEnv.tokens.accent : ViewEnv.tokens.bubbleIn
        Text {
            id: body
            x: 12
            y: 7
            width: bubble.width - 24 - time.implicitWidth - 8
            text: row.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: row.out ? "white" : ViewEnv.tokens.text
            font: Style.ts(13.5 * ViewEnv.tokens.fontScale)
        }
        Text {
            id: time
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 5
            text: row.timeText
            color: row.out ? "#CCFFFFFF" : ViewEnv.tokens.faint
            font: Style.ts(10.5)
        }
    }
}
