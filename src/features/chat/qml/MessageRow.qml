import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// One message of the open chat: the avatar column, the bubble, and under it the comments bar, the reaction
// chips and the saved tags; the selection check in front while selecting.
Item {
    id: row
    required property int index
    required property string liveSig
    required property bool firstOfGroup
    required property bool lastOfGroup
    required property bool continuesGroup

    readonly property var app: ViewEnv.appState
    readonly property MessageRowView view: view
    // The newest row of the list may rise in.
    readonly property bool animateIn: ListView.view !== null && index === ListView.view.count - 1
    readonly property real maxBubble: Math.min(0.76 * (Window.width > 0 ? Window.width : width), 420)

    objectName: "messageRow_" + view.key
    implicitHeight: view.spaceAbove + line.height
    height: implicitHeight

    MessageRowView {
        id: view
        app: row.app
        model: row.ListView.view ? row.ListView.view.model : null
        index: row.index
        liveSig: row.liveSig
        firstOfGroup: row.firstOfGroup
        lastOfGroup: row.lastOfGroup
        continuesGroup: row.continuesGroup
    }

    Item {
        id: line
        y: view.spaceAbove
        width: row.width
        height: Math.max(column.height, check.visible ? check.height : 0)
        opacity: entrance.t
        transform: [
            Scale {
                origin.x: view.out ? line.width : 0
                origin.y: line.height
                xScale: 0.94 + 0.06 * entrance.t
                yScale: xScale
            },
            Translate {
                y: (1 - entrance.t) * 14
            }
        ]

        MessageSelectCheck {
            id: check
            visible: view.selecting
            selected: view.selected
            x: 14
            anchors.bottom: parent.bottom
        }
        MouseArea {
            anchors.fill: parent
            enabled: view.selecting
            visible: enabled
            onClicked: view.toggleSelect()
        }

        Item {
            id: avatarSlot
            visible: view.showAvatar
            x: (check.visible ? 44 : 14)
            width: 28
            height: 28
            anchors.bottom: parent.bottom
            GradAvatar {
                visible: row.lastOfGroup
                diameter: 28
                initialsSize: 9.5
                gradient: view.avatarGradient
                initials: view.avatarInitials
                photo: view.avatarUrl
            }
            MouseArea {
                anchors.fill: parent
                enabled: row.lastOfGroup && view.senderTappable
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: view.openSender()
            }
        }

        FollowWidthColumn {
            id: column
            readonly property real startX: (check.visible ? 44 : 14) + (view.showAvatar ? 36 : 0)
            alignEnd: view.out
            maxWidth: Math.max(0, Math.min(row.maxBubble + 16, row.width - startX - 14))
            x: view.out ? row.width - 14 - width : startX
            width: implicitWidth
            height: implicitHeight

            Bubble {
                id: bubble
                view: view
                maxWidth: row.maxBubble
            }
            CommentsBar {
                visible: view.commentsShown
                label: view.commentsLabel
                onOpen: view.openComments()
            }
            ReactionChips {
                visible: view.reactions.length > 0
                reactions: view.reactions
                alignEnd: view.out
                onToggle: emoji => view.toggleReaction(emoji)
                onHold: (i, item) => view.showReactors(item, i)
            }
            SavedTagChips {
                visible: view.tags.length > 0
                tags: view.tags
                alignEnd: view.out
                onRemove: tag => view.removeTag(tag)
            }
        }
    }

    QtObject {
        id: entrance
        property real t: 1
    }
    NumberAnimation {
        id: rise
        target: entrance
        property: "t"
        from: 0
        to: 1
        duration: 260
        easing.type: Easing.OutCubic
    }
    Component.onCompleted: {
        if (view.takeEntrance(view.key, animateIn, ViewEnv.reduceMotion)) {
            entrance.t = 0
            rise.start()
        }
    }

    // The bubble of one message: sender name, forward header, reply quote, the content and the meta row,
    // painted as a speech bubble with its tail on the last message of a run.
    component Bubble: Item {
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
        translation.visible ? translation.implicitWidth : 0,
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
                Meta {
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
                onOpen: preview => bubble.view.openPreview(card, preview)
            }

            Column {
                id: translation
                visible: bubble.view.translation > 0
                topPadding: 4
                width: Math.min(implicitWidth, bubble.contentWidth)
                TranscribeDots {
                    visible: bubble.view.translation === 1
                    color: bubble.bodyColor
                    opacity: 0.6
                }
                Text {
                    objectName: "translationText"
                    visible: bubble.view.translation >= 2
                    width: Math.min(implicitWidth, bubble.innerMax)
                    text: bubble.view.translationText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Style.ts(bubble.view.translation === 3 ? 11.5 * bubble.fontScale : 12.5 * bubble.fontScale)
                    lineHeight: 1.4
                    color: bubble.view.translation === 3 ? "#FF6B7E" : bubble.bodyColor
                    opacity: bubble.view.translation === 3 ? 1 : 0.78
                }
                Text {
                    visible: bubble.view.translation === 2
                    topPadding: 2
                    text: bubble.view.translationNote
                    font: Style.ts(10.5 * bubble.fontScale)
                    color: bubble.bodyColor
                    opacity: 0.5
                }
            }

            Item {
                id: metaLine
                visible: bubble.view.metaAfter && (!bubble.view.textBody || bubble.view.metaOwnLine)
                implicitWidth: ownMeta.implicitWidth
                implicitHeight: ownMeta.implicitHeight + 2
                width: bubble.contentWidth
                height: implicitHeight
                Meta {
                    id: ownMeta
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    view: bubble.view
                    color: bubble.metaColor
                }
            }
        }
    }

    // Signature, time and edit mark, then the read marks of an outgoing message.
    component Meta: Row {
        id: meta
        required property MessageRowView view
        property color color: "white"
        spacing: 3

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: meta.view.metaText
            font: Style.ts(10.5)
            color: meta.color
        }
        SvgIcon {
            objectName: meta.view.readMark === 2 ? "readChecks" : "sentCheck"
            visible: meta.view.readMark > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            size: 15
            strokeWidth: 2
            color: "#D9FFFFFF"
            path: meta.view.readMark === 2 ? "M2.5 13.5l4 4L15 9M9.5 17.5l2 2L22 9" : "M20 6 9 17l-5-5"
        }
    }
}
