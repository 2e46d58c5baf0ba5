import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// A poll in a bubble: question, kind, the options (a tap votes; once voted or closed the shares show as bars),
// the voter count.
Column {
    id: poll
    required property MediaTileView tile
    property color textColor: ViewEnv.tokens.text
    property color metaColor: ViewEnv.tokens.faint

    objectName: "pollBubble"
    width: tile.blockWidth
    spacing: 6

    Text {
        width: parent.width
        text: poll.tile.pollQuestion
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: poll.textColor
        font: Style.ts(14, 700)
    }
    Text {
        objectName: "pollType"
        text: poll.tile.pollType
        textFormat: Text.PlainText
        color: poll.metaColor
        font: Style.ts(12)
    }
    Repeater {
        model: poll.tile.pollOptions
        delegate: Item {
            id: option
            required property var modelData
            required property int index
            objectName: "pollOption" + index
            width: poll.width
            height: 34
            Rectangle {
                visible: !poll.tile.pollResults
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                radius: 9
                color: "transparent"
                border.width: 1.5
                border.color: poll.metaColor
            }
            Text {
                visible: poll.tile.pollResults
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                text: option.modelData.percent + "%"
                textFormat: Text.PlainText
                color: poll.textColor
                font: Style.ts(13, 700)
            }
            Text {
                x: 44
                width: parent.width - 44
                anchors.top: parent.top
                anchors.topMargin: 4
                text: option.modelData.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: poll.textColor
                font: Style.ts(13.5, option.modelData.me ? 600 : 400)
            }
            Rectangle {
                visible: poll.tile.pollResults
                x: 44
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 3
                height: 4
                radius: 2
                width: Math.max(4, (parent.width - 44) * option.modelData.percent / 100)
                color: option.modelData.correct ? "#2BC48A" : ViewEnv.tokens.accent
            }
            MouseArea {
                anchors.fill: parent
                enabled: !poll.tile.pollClosed
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: poll.tile.tapOption(option.modelData.id)
            }
        }
    }
    Text {
        objectName: "pollVotes"
        text: poll.tile.pollVotes
        textFormat: Text.PlainText
        color: poll.metaColor
        font: Style.ts(12)
    }
}
