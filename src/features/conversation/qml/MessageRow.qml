import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Capture
import Zelmor.Features.Conversation

// One message of the open chat: the avatar column, the bubble, and under it the comments bar, the reaction
// chips and the saved tags; the selection check in front while selecting. Parts most rows lack are loaded
// only when shown, so making a row while scrolling stays cheap.
Item {
    id: row
    // The row's place in its list, and its message's index in the open chat's list (the two differ in a thread).
    required property int index
    required property int messageIndex
    required property string messageId
    // The record and what the row shows beside it, in one role.
    required property var rowData

    readonly property var app: AppEnv.appState
    readonly property MessageRowView view: view
    // The newest row of the list may rise in.
    readonly property bool animateIn: ListView.view !== null && index === ListView.view.count - 1
    // Before the row has a window or a width it lays out as in a wide one: a row made at width 0 would be
    // one character wide and thousands of pixels tall for a moment, and the list would place its rows by that.
    readonly property real maxBubble: Math.min(0.76 * (Window.width > 0 ? Window.width : (width > 0 ? width : 1180)), 420)
    // The list's side insets: rows take no space of their own around them.
    readonly property real side: 18
    readonly property real startX: side + (view.selecting ? 30 : 0) + (view.showAvatar ? 36 : 0)

    // In the saved-messages chat a tag filter hides the rows without that tag.
    readonly property bool tagHidden: app !== null && app.tags.savedTagFilter !== ""
        && app.nav.active === app.chatList.savedChatId && view.tags.indexOf(app.tags.savedTagFilter) < 0

    // The root message of the open comment thread: the start of the discussion follows it.
    readonly property bool threadStart: app !== null && app.tags.threadRootId !== "" && messageId === app.tags.threadRootId

    objectName: "messageRow_" + view.key
    Accessible.role: Accessible.ListItem
    Accessible.name: view.spoken
    Accessible.focusable: true
    // A Tab stop: arrows go to the rows beside it, the menu key and Shift+F10 open its menu.
    activeFocusOnTab: !tagHidden
    Keys.onDownPressed: row.focusRow(index + 1)
    Keys.onUpPressed: row.focusRow(index - 1)
    function focusRow(i) {
        if (ListView.view !== null && i >= 0 && i < ListView.view.count) { ListView.view.positionViewAtIndex(i, ListView.Contain); ListView.view.itemAtIndex(i).forceActiveFocus(Qt.TabFocusReason) }
    }
    Keys.onPressed: event => event.accepted = Access.isMenuKey(event.key, event.modifiers) && row.menuByKey()
    function menuByKey() { const c = line.mapToItem(null, view.out ? line.width - 60 : 60, line.height / 2); view.openMenu(c.x, c.y); return true }
    // Whole pixels, so the rows below stand on whole pixels too: at a fraction the two renderers round a
    // bubble's edges to different rows.
    implicitHeight: Math.ceil(view.spaceAbove + line.height + (threadStart ? discussionStart.height : 0))
    height: tagHidden ? 0 : implicitHeight
    visible: !tagHidden

    FocusRing { control: row; anchors.fill: line; controlRadius: 12 }
    Item {
        id: line
        y: view.spaceAbove
        width: row.width
        height: Math.max(view.systemText !== "" ? systemPill.height : column.height, view.selecting ? 22 : 0)
        opacity: entrance.t
        // Only while rising: a transform on every row costs on every scroll step.
        transform: rise.running ? [rising, lifted] : []

        Scale {
            id: rising
            origin.x: view.out ? line.width : 0
            origin.y: line.height
            xScale: 0.94 + 0.06 * entrance.t
            yScale: xScale
        }
        Translate {
            id: lifted
            y: (1 - entrance.t) * 14
        }

        // While selecting: the check and a tap anywhere on the row toggling it.
        Loader {
            active: view.selecting
            anchors.fill: parent
            sourceComponent: Item {
                MessageSelectCheck {
                    x: row.side
                    anchors.bottom: parent.bottom
                    selected: view.selected
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: view.toggleSelect()
                }
            }
        }
        Loader {
            active: view.showAvatar && view.lastOfGroup
            x: row.startX - 36
            anchors.bottom: parent.bottom
            sourceComponent: GradAvatar {
                objectName: "rowAvatar"
                diameter: 28
                initialsSize: 9.5
                gradient: view.avatarGradient
                initials: view.avatarInitials
                photo: view.avatarUrl
                MouseArea {
                    anchors.fill: parent
                    enabled: view.senderTappable
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: view.openSender()
                }
            }
        }

        Loader {
            id: systemPill
            active: view.systemText !== ""
            visible: active
            x: row.side + (view.selecting ? 30 : 0)
            width: row.width - 2 * row.side - (view.selecting ? 30 : 0)
            sourceComponent: SystemPill {
                text: view.systemText
                index: view.index
                onOpen: view.openSystemActor()
                onMenu: (x, y) => view.openMenu(x, y)
            }
        }

        FollowWidthColumn {
            id: column
            visible: view.systemText === ""
            alignEnd: view.out
            maxWidth: row.width > 0 ? Math.max(0, Math.min(row.maxBubble + 16, row.width - row.startX - row.side)) : row.maxBubble + 16
            // On a whole pixel: a tile of a fractional width (a call's) began a pixel apart under the two renderers.
            x: view.out ? Math.round(row.width - row.side - width) : row.startX
            width: implicitWidth
            height: implicitHeight

            Bubble {
                view: view
                // A chat panel narrower than the window (a guild's member column beside it) bounds it too.
                maxWidth: Math.min(row.maxBubble, Math.max(40, column.maxWidth - 16))
            }
            Loader {
                readonly property bool fillWidth: true
                readonly property real minimumWidth: item ? item.minimumWidth : 0
                active: view.commentsShown
                visible: active
                sourceComponent: CommentsBar {
                    label: view.commentsLabel
                    onOpen: view.openComments()
                }
            }
            Loader {
                readonly property real minimumWidth: item ? item.minimumWidth : 0
                active: view.reactions.length > 0
                visible: active
                sourceComponent: ReactionChips {
                    reactions: view.reactions
                    alignEnd: view.out
                    onToggle: emoji => view.toggleReaction(emoji)
                    onHold: (i, item) => view.showReactors(item, i)
                }
            }
            Loader {
                active: view.tags.length > 0
                visible: active
                sourceComponent: SavedTagChips {
                    tags: view.tags
                    alignEnd: view.out
                    onRemove: tag => view.removeTag(tag)
                }
            }
        }
    }

    Loader {
        id: discussionStart
        active: row.threadStart
        visible: active
        y: line.y + line.height
        width: row.width
        height: item ? item.implicitHeight : 0
        sourceComponent: StartOfDiscussion {}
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
    // Declared last: its inputs are bound before the parts above read it, so they read it once.
    MessageRowView {
        id: view
        app: row.app
        // Outside a thread the list's own index is the message's, and follows every insert and move at once.
        index: row.app !== null && row.app.tags.threadRootId !== "" ? row.messageIndex : row.index
        rowData: row.rowData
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
        // Without the painted bubble an outgoing message is drawn in the incoming colours, on the chat's ground.
        readonly property bool onAccent: out && !view.bare
        readonly property color bodyColor: onAccent ? "white" : ViewEnv.tokens.text
        readonly property color metaColor: onAccent ? "#9EFFFFFF" : (ViewEnv.dark ? "#66FFFFFF" : ViewEnv.tokens.faint)
        readonly property real fontScale: ViewEnv.tokens.fontScale
        readonly property int noteKind: NoteTileRules.noteKind(view.rowData)
        readonly property real contentWidth: Math.min(innerMax, Math.max(
            senderName.visible ? senderName.implicitWidth : 0,
            heads.item ? heads.item.wants : 0,
            special.item ? special.item.wants : 0,
            textBlock.visible ? textBlock.implicitWidth : 0,
            extras.item ? extras.item.wants : 0,
            failedLine.item ? failedLine.item.implicitWidth : 0,
            metaLine.item ? metaLine.item.implicitWidth : 0))

        objectName: "bubble"
        // Whole pixels: an outgoing bubble stands at the row's right, and at a fractional x the software
        // renderer left a seam between its filled middle and its painted end.
        implicitWidth: Math.ceil(contentWidth + view.insetLeft + view.insetRight)
        implicitHeight: Math.ceil(parts.implicitHeight + view.insetTop + view.insetBottom)

        // Deleting: the bubble fades and shrinks about its centre while the state keeps the message a
        // moment longer; with reduce motion it stays as it is until it leaves. A row the list reuses for
        // another message starts unfaded.
        readonly property bool snapping: view.snapping && !ViewEnv.reduceMotion
        readonly property alias snapAnimation: snapOut
        opacity: 1 - snap.s
        scale: 1 - 0.15 * snap.s
        onSnappingChanged: {
            if (snapping) {
                snapOut.restart()
            } else {
                snapOut.stop()
                snap.s = 0
            }
        }
        Component.onCompleted: if (snapping) snapOut.restart()
        QtObject {
            id: snap
            property real s: 0
        }
        NumberAnimation {
            id: snapOut
            target: snap
            property: "s"
            from: 0
            to: 1
            duration: 600
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
        }

        // The marker the context-menu layer finds under a right click.
        readonly property string ctxKind: "msg"
        readonly property int ctxIndex: view.index
        readonly property bool ctxMine: out

        BubbleShape {
            objectName: "bubbleShape"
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
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onPressed: ev => {
                if (ev.buttons === Qt.RightButton) {
                    const p = mapToItem(null, ev.x, ev.y)
                    bubble.view.openMenu(p.x, p.y)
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
            objectName: "bubbleParts"
            x: bubble.view.insetLeft
            y: bubble.view.insetTop
            width: bubble.contentWidth

            Loader {
                id: senderName
                active: bubble.view.showSender
                visible: active
                sourceComponent: Text {
                    objectName: "senderName"
                    width: Math.min(implicitWidth, bubble.innerMax)
                    height: Math.ceil(implicitHeight)
                    bottomPadding: 3
                    text: bubble.view.senderName
                    textFormat: Text.PlainText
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
            }
            // The forward header and the reply quote, made only for a message with either.
            Loader {
                id: heads
                active: bubble.view.showForward || bubble.view.hasReply
                visible: active
                sourceComponent: Column {
                    readonly property real wants: Math.max(forward.implicitWidth, reply.implicitWidth)

                    Loader {
                        id: forward
                        active: bubble.view.showForward
                        visible: active
                        width: Math.min(implicitWidth, bubble.innerMax)
                        sourceComponent: ForwardHeader {
                            name: bubble.view.forwardName
                            tappable: bubble.view.forwardTappable
                            out: bubble.onAccent
                            maxWidth: bubble.innerMax
                            onOpen: bubble.view.openForward()
                        }
                    }
                    Loader {
                        id: reply
                        active: bubble.view.hasReply
                        visible: active
                        width: Math.min(implicitWidth, bubble.contentWidth)
                        sourceComponent: ReplyQuote {
                            name: bubble.view.replyName
                            text: bubble.view.replyText
                            out: bubble.onAccent
                            onOpen: bubble.view.jumpToReply()
                        }
                    }
                }
            }
            // What a message shows besides or instead of text; a text message makes none of it.
            Loader {
                id: special
                active: bubble.noteKind !== 0 || bubble.view.special
                visible: active
                sourceComponent: Column {
                    readonly property real wants: Math.max(
                        noteTile.item ? noteTile.item.implicitWidth : 0,
                        mediaBlock.item ? mediaBlock.item.implicitWidth : 0,
                        caption.item ? caption.item.implicitWidth : 0,
                        callRow.item ? callRow.item.implicitWidth : 0,
                        attachCard.item ? attachCard.item.implicitWidth : 0,
                        photoBox.item ? photoBox.item.implicitWidth : 0,
                        mediaLine.visible ? mediaLine.implicitWidth : 0,
                        stickerTile.item ? stickerTile.item.width : 0,
                        placeholder.visible ? placeholder.implicitWidth : 0,
                        eqCard.item ? eqCard.item.implicitWidth : 0)

                    Loader {
                        id: noteTile
                        readonly property int kind: bubble.noteKind
                        active: kind !== 0
                        visible: active
                        sourceComponent: kind === 1 ? voiceTile : roundTile
                        Component {
                            id: voiceTile
                            VoiceNoteTile {
                                note: NoteTileView {
                                    app: bubble.view.app
                                    rowData: bubble.view.rowData
                                }
                                metaColor: bubble.metaColor
                            }
                        }
                        Component {
                            id: roundTile
                            RoundVideoTile {
                                note: NoteTileView {
                                    app: bubble.view.app
                                    rowData: bubble.view.rowData
                                }
                            }
                        }
                    }
                    Loader {
                        id: mediaBlock
                        active: bubble.view.hasMedia
                        visible: active
                        sourceComponent: MediaBlock {
                            // Only a captioned album takes the bubble's width; media alone or beside other parts
                            // stay 260 wide.
                            tile: MediaTileView {
                                app: bubble.view.app
                                rowData: bubble.view.rowData
                                index: bubble.view.index
                                maxWidth: bubble.view.captionBody ? bubble.innerMax : Math.min(260, bubble.innerMax)
                            }
                            textColor: bubble.bodyColor
                            metaColor: bubble.metaColor
                            out: bubble.onAccent
                            albumRadius: bubble.view.captionBody ? 15 : 13
                        }
                    }
                    // A captioned album's text and meta row, in a column as wide as the album (at least 220).
                    Loader {
                        id: caption
                        active: bubble.view.captionBody
                        visible: active
                        sourceComponent: Item {
                            objectName: "albumCaption"
                            readonly property real columnWidth: Math.max(mediaBlock.item ? mediaBlock.item.implicitWidth : 0,
                                                                         Math.min(bubble.innerMax, 220)) - 14
                            implicitWidth: columnWidth + 14
                            implicitHeight: 7 + captionText.implicitHeight + 2 + captionMeta.implicitHeight + 3
                            MessageTextItem {
                                id: captionText
                                objectName: "messageText"
                                x: 7
                                y: 7
                                width: parent.columnWidth
                                height: implicitHeight
                                text: bubble.view.text
                                font: Style.ts(13.5)
                                fontSize: 13.5 * bubble.fontScale
                                lineHeight: 1.4
                                color: bubble.bodyColor
                                linkColor: bubble.out ? "white" : ViewEnv.tokens.accentText
                                mentionColor: bubble.out ? "white" : ViewEnv.tokens.accentText
                                selectionColor: bubble.out ? "#59000000" : (ViewEnv.dark ? "#3DFFFFFF" : "#30000000")
                                mentions: bubble.view.mentions
                                hashtags: false
                                maxWidth: parent.columnWidth
                                onActivated: (kind, target) => bubble.view.activate(captionText, kind, target)
                            }
                            Meta {
                                id: captionMeta
                                x: 7 + parent.columnWidth - implicitWidth
                                y: captionText.y + captionText.height + 2
                                view: bubble.view
                                color: bubble.metaColor
                            }
                        }
                    }
                    Loader {
                        id: callRow
                        active: bubble.view.callTitle !== ""
                        visible: active
                        sourceComponent: CallLogRow {
                            title: bubble.view.callTitle
                            subtitle: bubble.view.callSubtitle
                            outgoing: bubble.view.callOutgoing
                            missed: bubble.view.callMissed
                            bodyColor: bubble.bodyColor
                            metaColor: bubble.metaColor
                            accentGround: bubble.onAccent
                            onCallBack: bubble.view.callBack()
                        }
                    }
                    Loader {
                        id: attachCard
                        active: bubble.view.attachTitle !== "" || bubble.view.attachIcon !== ""
                        visible: active
                        sourceComponent: AttachCard {
                            icon: bubble.view.attachIcon
                            title: bubble.view.attachTitle
                            sub: bubble.view.attachSub
                            tint: bubble.view.attachTint
                            bodyColor: bubble.bodyColor
                            metaColor: bubble.metaColor
                        }
                    }
                    Loader {
                        id: photoBox
                        active: bubble.view.photoPlaceholder
                        visible: active
                        sourceComponent: PhotoPlaceholder {}
                    }
                    Loader {
                        id: mediaLine
                        active: bubble.view.mediaLine !== "" && noteTile.kind === 0 && !mediaBlock.active
                        visible: active
                        sourceComponent: Text {
                            objectName: "mediaLine"
                            width: Math.min(implicitWidth, bubble.innerMax)
                            bottomPadding: 6
                            text: bubble.view.mediaLine
                            textFormat: Text.PlainText
                            font: Style.ts(13.5 * bubble.fontScale, 500)
                            color: bubble.bodyColor
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    Loader {
                        id: stickerTile
                        active: bubble.view.stickerData !== ""
                        visible: active
                        sourceComponent: StickerItem {
                            objectName: "messageSticker"
                            width: 160
                            height: 160
                            format: bubble.view.stickerFormat
                            stickerData: bubble.view.stickerData
                            animate: true
                            TapHandler {
                                onTapped: bubble.view.openSticker()
                            }
                        }
                    }
                    Loader {
                        id: placeholder
                        active: bubble.view.placeholder && noteTile.kind === 0
                        visible: active
                        sourceComponent: Text {
                            objectName: "placeholderLine"
                            width: Math.min(implicitWidth, bubble.innerMax)
                            text: bubble.view.placeholderText
                            textFormat: Text.PlainText
                            font: Style.ts(13.5 * bubble.fontScale)
                            color: bubble.bodyColor
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    Loader {
                        id: eqCard
                        active: bubble.view.eqGains.length > 0
                        visible: active
                        sourceComponent: EqShareCard {
                            gains: bubble.view.eqGains
                            bands: bubble.view.eqBands
                            out: bubble.onAccent
                            bottomPadding: 4
                            onApply: bubble.view.applyEq()
                        }
                    }
                }
            }
            Item {
                id: textBlock
                visible: bubble.view.textBody
                implicitWidth: textItem.implicitWidth
                // Whole pixels, so what the bubble shows under the text (a link's card, media) sits on them:
                // drawn at a fraction, a layered card was blended across two rows under OpenGL and moved to
                // one under the software renderer.
                implicitHeight: Math.ceil(textItem.implicitHeight)
                width: Math.min(implicitWidth, bubble.contentWidth)
                height: implicitHeight

                MessageTextItem {
                    id: textItem
                    objectName: "messageText"
                    width: implicitWidth
                    height: implicitHeight
                    text: bubble.view.textBody ? bubble.view.text : ""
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
            // The link preview card and the translation under the text.
            Loader {
                id: extras
                active: bubble.view.previewUrl !== "" || bubble.view.translation > 0
                visible: active
                sourceComponent: Column {
                    readonly property real wants: Math.max(card.implicitWidth, translation.implicitWidth)

                    Loader {
                        id: card
                        // Made once the service's answer is there; asking starts the fetch.
                        active: bubble.view.previewUrl !== "" && LinkPreviews.cardFor(bubble.view.previewUrl, LinkPreviews.rev).url !== undefined
                        visible: active
                        sourceComponent: LinkPreviewCard {
                            id: preview
                            url: bubble.view.previewUrl
                            out: bubble.out
                            maxWidth: bubble.innerMax
                            onOpen: shown => bubble.view.openPreview(preview, shown)
                        }
                    }
                    Loader {
                        id: translation
                        active: bubble.view.translation > 0
                        visible: active
                        sourceComponent: TranslationLine {
                            phase: bubble.view.translation
                            text: bubble.view.translationText
                            note: bubble.view.translationNote
                            color: bubble.bodyColor
                            fontScale: bubble.fontScale
                            maxWidth: bubble.innerMax
                        }
                    }
                }
            }
            Loader {
                id: failedLine
                active: bubble.view.sendFailed
                visible: active
                sourceComponent: SendFailedLine {
                    reason: bubble.view.sendError
                    color: bubble.bodyColor
                    fontScale: bubble.fontScale
                    maxWidth: bubble.innerMax
                    onRetry: bubble.view.retrySend()
                }
            }
            Loader {
                id: metaLine
                active: bubble.view.metaAfter && (!bubble.view.textBody || bubble.view.metaOwnLine)
                visible: active
                sourceComponent: Item {
                    objectName: "ownMetaLine"
                    width: bubble.contentWidth
                    implicitWidth: ownMeta.implicitWidth
                    implicitHeight: ownMeta.implicitHeight + 2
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
        Loader {
            active: bubble.view.timePill
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            sourceComponent: TimePill {
                text: bubble.view.metaText
                readMark: bubble.view.out ? bubble.view.readMark : 0
            }
        }
    }

    // Signature, time and edit mark, then the read marks of an outgoing message. Sized by bindings rather
    // than a positioner: the text beside it reserves its width as the row is made, not at the next polish.
    component Meta: Item {
        id: meta
        required property MessageRowView view
        property color color: "white"
        implicitWidth: label.implicitWidth + (mark.active ? 3 + mark.width : 0)
        implicitHeight: Math.max(label.implicitHeight, mark.active ? mark.height : 0)

        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: meta.view.metaText
            textFormat: Text.PlainText
            font: Style.ts(10.5)
            color: meta.color
        }
        Loader {
            id: mark
            active: meta.view.readMark > 0
            visible: active
            x: label.implicitWidth + 3
            width: 15
            height: 15
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: SvgIcon {
                readonly property bool failed: meta.view.readMark === 3
                readonly property bool pending: meta.view.readMark === 4
                objectName: failed ? "sendFailedMark" : pending ? "sendPendingMark"
                    : meta.view.readMark === 2 ? "readChecks" : "sentCheck"
                width: 15
                height: 15
                size: 15
                strokeWidth: 2
                color: failed ? "#FF6B7E" : meta.view.out && !meta.view.bare ? "#D9FFFFFF" : meta.color
                path: failed ? "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18zM12 8v5M12 16.5v.01"
                    : pending ? "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18zM12 7v5l3 2"
                    : meta.view.readMark === 2 ? "M2.5 13.5l4 4L15 9M9.5 17.5l2 2L22 9" : "M20 6 9 17l-5-5"
            }
        }
    }
}
