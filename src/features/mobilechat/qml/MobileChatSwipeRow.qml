import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Conversation
import Zelmor.Features.MobileChat

// One row of the narrow list: the desktop's message row, which a leftward swipe moves to reply to its message.
// The row's view names the message's index in the open chat, which the row's actions use.
MobileSwipeReply {
    id: root
    required property int index
    required property int messageIndex
    required property string messageId
    required property var rowData
    readonly property var app: AppEnv.appState
    readonly property MessageRow row: row

    objectName: "mobileSwipeRow_" + row.view.key
    implicitHeight: row.height
    height: row.height
    clip: offset !== 0
    onReplied: if (app !== null) app.replies.replyToMessage(row.view.index)

    MessageRow {
        id: row
        x: root.offset
        width: root.width
        index: root.index
        messageIndex: root.messageIndex
        messageId: root.messageId
        rowData: root.rowData
        Behavior on x {
            enabled: !root.dragging && !ViewEnv.reduceMotion
            NumberAnimation {
                duration: 180
                easing.type: Easing.OutCubic
            }
        }
    }
    Rectangle {
        objectName: "swipeReplyBadge"
        visible: root.progress > 0
        anchors.right: parent.right
        anchors.rightMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        radius: 15
        scale: 0.7 + 0.3 * root.progress
        opacity: root.progress
        color: root.armed ? ViewEnv.tokens.accent : ViewEnv.tokens.glassPlate
        SvgIcon {
            anchors.centerIn: parent
            width: 15
            height: 15
            size: 15
            path: "M9 17l-5-5 5-5M4 12h11a5 5 0 0 1 5 5v2"
            color: root.armed ? "white" : ViewEnv.tokens.dim
            strokeWidth: 2
        }
    }
}
