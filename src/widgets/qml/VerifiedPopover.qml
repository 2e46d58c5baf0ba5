import QtQuick
import Zelmor.Widgets

// What a verified badge stands for, over the whole window; a tap on the scrim closes it, taps on the card do not.
Item {
    id: root
    objectName: "verifiedPopover"
    property bool community: false

    Rectangle {
        objectName: "verifiedPopoverScrim"
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            onClicked: RootLayer.remove(root)
            onWheel: wheel => wheel.accepted = true
        }
    }
    Rectangle {
        objectName: "verifiedPopoverCard"
        anchors.centerIn: parent
        width: Math.min(320, root.width - 48)
        height: content.implicitHeight + 40
        radius: 20
        color: ViewEnv.tokens.panelStrong
        border.width: 1
        border.color: ViewEnv.tokens.border
        MouseArea { anchors.fill: parent }
        Column {
            id: content
            x: 20
            y: 20
            width: parent.width - 40
            VerifiedBadge {
                id: badge
                anchors.horizontalCenter: parent.horizontalCenter
                size: 40
                community: root.community
            }
            Item { width: 1; height: 14 }
            Text {
                objectName: "verifiedPopoverTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: badge.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Style.ts(16, 700)
                color: ViewEnv.tokens.text
            }
            Item { width: 1; height: 8 }
            Text {
                objectName: "verifiedPopoverBody"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: badge.body
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.4
                font: Style.ts(13)
                color: ViewEnv.tokens.dim
            }
        }
    }
}
