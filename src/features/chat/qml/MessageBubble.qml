import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// The bubble of one message: sender name, forward header, reply quote, the content and the meta row, painted
// as a speech bubble with its tail on the last message of a run.
Item {
    id: bubble
    required property MessageRowView view
    property real maxWidth: 420

    readonly property bool out: view.out
    readonly property real innerMax: Math.max(40, maxWidth - view.insetLeft - view.insetRight)
    readonly property color bodyColor: out ? "white" : ViewEnv.tokens.text
    readonly property color metaColor: out ? "#9EFFFFFF" : (ViewEnv.dark ? "#66FFFFFF" : ViewEnv.tokens.faint)
    readonly property real fontScale: ViewEnv.tokens.fontScale
    readonly property real contentWidth: Math.min(innerMax, Math.max(
        senderName.visible ? senderName.implicitWidth : 0,
        forward.visible ? forward.implicitWidth : 0,
        reply.visible ? reply.implicitWidth : 0,
        mediaLine.visible ? mediaLine.implicitWidth : 0,
        placeholder.visible ? placeholder.implicitWidth : 0,
        textBlock.visible ? textBlock.implicitWidth : 0,
        card.visible ? card.implicitWidth : 0,
        metaLine.visible ? metaLine.implicitWidth : 0))

    objectName: "bubble"
    implicitWidth: contentWidth + view.insetLeft + view.insetRight
    implicitHeight: parts.implicitHeight + view.insetTop + view.insetBottom

    // The marker the context-menu layer finds under a right click.
    readonly property string ctxKind: "msg"
    readonly property int ctxIndex: view.index
    readonly property bool ctxMine: out

    BubbleShape {
        visible: !bubble.view.bare
        x: -margin
        width: bubble.width + 2 * margin
        height: bubble.height
        color: bubble.out ? ViewEnv.tokens.accent : (ViewEnv.dark ? "#21FFFFFF" : ViewEnv.tokens.bubbleIn)
        outgoing: bubble.out
        tail: bubble.view.bubbleLast
        firstOfGroup: bubble.view.bubbleFirst
    }

    MouseArea {
        id: press
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: ev => {
            if (ev.buttons === Qt.RightButton) {
                const p = mapToItem(null, ev.x, ev.y)
                bubble.view.openMenu(p.x, p.y)
            } else if (ev.button === Qt.LeftButton && !bubble.view.selecting) {
                ev.accepted = true
            }
        }
        onPressAndHold: ev => {
            if (ev.button === Qt.LeftButton) {
                const p = mapToItem(null, ev.x, ev.y)
                bubble.view.openMenu(p.x, p.y)
            }
        }
        onClicked: ev => {
            if (ev.button === Qt.LeftButton && bubble.view.selecting)
                bubble.view.toggleSelect()
        }
    }

    Column {
        id: parts
        x: bubble.view.insetLeft
        y: bubble.view.insetTop
        width: bubble.contentWidth

        Text {
            id: senderName
            visible: bubble.view.showSender
            width: Math.min(implicitWidth, bubble.innerMax)
            bottomPadding: 3
            text: bubble.view.senderName
            font: Style.ts(12.5, 600)
            color: bubble.view.senderColor
            elide: Text.ElideRight
            MouseArea {
                anchors.fill: parent
                enabled: bubble.view.senderTappable
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: bubble.view.openSender()
            }
        }

        Column {
            id: forward
            visible: bubble.view.showForward
            bottomPadding: 4
            width: Math.min(implicitWidth, bubble.innerMax)
            Text {
                text: ViewEnv.tr("Переслано от", ViewEnv.localeRev)
                font: Style.ts(11)
                color: bubble.out ? "#CCFFFFFF" : ViewEnv.tokens.dim
            }
            Text {
                objectName: "forwardName"
                width: Math.min(implicitWidth, bubble.innerMax)
                text: bubble.view.forwardName !== "" ? bubble.view.forwardName : ViewEnv.tr("Неизвестно", ViewEnv.localeRev)
                font: Style.ts(12.5, 700)
                color: bubble.out ? "white" : ViewEnv.tokens.accentText
                elide: Text.ElideRight
                MouseArea {
                    anchors.fill: parent
                    enabled: bubble.view.forwardTappable
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: bubble.view.openForward()
                }
            }
        }

        Item {
            id: reply
            visible: bubble.view.hasReply
            implicitWidth: Math.min(Math.max(replyName.implicitWidth, replyText.implicitWidth), 280) + 22
            implicitHeight: quote.height + 6
            width: Math.min(implicitWidth, bubble.contentWidth)
            height: implicitHeight
            Rectangle {
                id: quote
                width: parent.width
                height: replyCol.implicitHeight + 10
                radius: 9
                color: bubble.out ? "#26FFFFFF" : ViewEnv.tokens.accentSoft
                clip: true
                Rectangle {
                    width: 2
                    height: parent.height
                    color: bubble.out ? "white" : ViewEnv.tokens.accentText
                }
                Column {
                    id: replyCol
                    x: 12
                    y: 5
                    width: parent.width - 22
                    Text {
                        id: replyName
                        width: parent.width
                        text: bubble.view.replyName
                        font: Style.ts(12, 600)
                        color: bubble.out ? "white" : ViewEnv.tokens.accentText
                        elide: Text.ElideRight
                    }
                    Text {
                        id: replyText
                        width: parent.width
                        text: bubble.view.replyText
                        font: Style.ts(12)
                        color: bubble.out ? "#CCFFFFFF" : ViewEnv.tokens.dim
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bubble.view.jumpToReply()
                }
            }
        }

        Text {
            id: mediaLine
            visible: bubble.view.mediaLine !== ""
            width: Math.min(implicitWidth, bubble.innerMax)
            bottomPadding: 6
            text: bubble.view.mediaLine
            font: Style.ts(13.5 * bubble.fontScale, 500)
            color: bubble.bodyColor
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Text {
            id: placeholder
            objectName: "placeholderLine"
            visible: bubble.view.placeholder
            width: Math.min(implicitWidth, bubble.innerMax)
            text: bubble.view.placeholderText
            font: Style.ts(13.5 * bubble.fontScale)
            color: bubble.bodyColor
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Item {
            id: textBlock
            visible: bubble.view.textBody
            implicitWidth: textItem.implicitWidth
            implicitHeight: textItem.implicitHeight
            width: Math.min(implicitWidth, bubble.contentWidth)
            height: implicitHeight

            MessageTextItem {
                id: textItem
                objectName: "messageText"
                width: implicitWidth
                height: implicitHeight
                text: bubble.view.text
                font: Style.ts(13.5)
                fontSize: 13.5 * bubble.fontScale
                lineHeight: 1.28
                letterSpacing: -0.15
                color: bubble.bodyColor
                linkColor: bubble.out ? "white" : ViewEnv.tokens.accentText
                mentionColor: bubble.out ? "white" : ViewEnv.tokens.accentText
                selectionColor: bubble.out ? "#59000000" : (ViewEnv.dark ? "#3DFFFFFF" : "#30000000")
                mentions: bubble.view.mentions
                hashtags: true
                maxWidth: bubble.innerMax
                trailingWidth: bubble.view.metaOwnLine ? 0 : inlineMeta.implicitWidth + 14
                trailingHeight: bubble.view.metaOwnLine ? 0 : inlineMeta.implicitHeight
                onActivated: (kind, target) => bubble.view.activate(textItem, kind, target)
            }
            MessageMeta {
                id: inlineMeta
                visible: !bubble.view.metaOwnLine
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                view: bubble.view
                color: bubble.metaColor
            }
        }

        LinkPreviewCard {
            id: card
            visible: bubble.view.previewUrl !== "" && hasPreview
            url: bubble.view.previewUrl
            out: bubble.out
            maxWidth: bubble.innerMax
            onOpen: data => bubble.view.openPreview(card, data)
        }

        Item {
            id: metaLine
            visible: bubble.view.metaAfter && (!bubble.view.textBody || bubble.view.metaOwnLine)
            implicitWidth: ownMeta.implicitWidth
            implicitHeight: ownMeta.implicitHeight + 2
            width: bubble.contentWidth
            height: implicitHeight
            MessageMeta {
                id: ownMeta
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                view: bubble.view
                color: bubble.metaColor
            }
        }
    }
}
