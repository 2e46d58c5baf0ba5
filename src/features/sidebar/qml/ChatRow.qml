import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Sidebar

// One chat of the list: avatar with presence and unread marks, name line with icons and time, preview line.
Item {
    id: row
    property SidebarModel sidebar: SidebarModel {}
    // The model's roles.
    required property string chatId
    required property string name
    required property string avatarGradient
    required property string initials
    required property string avatarUrl
    required property bool online
    required property string timeText
    required property int unread
    required property bool pinned
    required property bool muted
    required property bool isGroup
    required property bool isSaved
    required property bool verified
    required property int marks
    required property bool calling
    // The line under the name and where it comes from ("typing", "draft" or "preview").
    required property string lineText
    required property string lineSource
    property bool compact: false
    required property string emojiStatus
    // Room above and below the row inside the outlined block of pinned chats.
    property real padTop: 0
    property real padBottom: 0
    property real padSide: 0
    // The row's press area, for handlers that must see a press before it takes the grab.
    property alias pressArea: mouse
    // Set by rows that move under the pointer, so the list does not take the press for a flick.
    property bool holdsPress: false
    // Set when a press ended a drag rather than a tap; the next press clears it.
    property bool swallowClick: false

    readonly property var app: AppEnv.appState
    readonly property bool active: app !== null && app.nav.active === chatId
    readonly property int checks: sidebar.deliveryMarks(isSaved, marks)
    readonly property real avatarSize: compact ? 40 : 34
    readonly property real faceHeight: compact ? 50 : 48

    objectName: "chatRow_" + chatId
    // A row of the list for screen readers and the keyboard: a Tab stop, arrows to the rows beside it, Enter
    // and Space open the chat, the menu key its menu.
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: sidebar.spokenRow(name, lineText, timeText, unread)
    Accessible.selected: active
    Accessible.focusable: true
    Accessible.onPressAction: app.nav.openChat(chatId)
    Keys.onReturnPressed: app.nav.openChat(chatId)
    Keys.onEnterPressed: app.nav.openChat(chatId)
    Keys.onSpacePressed: app.nav.openChat(chatId)
    Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
    Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
    Keys.onPressed: event => event.accepted = Access.isMenuKey(event.key, event.modifiers) && row.menuByKey()
    function menuByKey() { const c = mapToItem(null, width / 2, height / 2); chatTarget.openAt(c.x, c.y); return true }
    width: ListView.view ? ListView.view.width : 200
    height: faceHeight + padTop + padBottom

    NavColors {
        id: nav
    }
    // A 5 px gap and a small line icon of the name line.
    component Mark: Item {
        property real size: 12
        property alias path: glyph.path
        property alias color: glyph.color
        width: 5 + size
        height: size
        SvgIcon {
            id: glyph
            x: 5
            width: parent.size
            height: parent.size
            size: parent.size
            strokeWidth: 2
        }
    }

    Item {
        id: face
        x: row.padSide
        y: row.padTop
        width: row.width - 2 * row.padSide
        height: row.faceHeight

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: row.active ? nav.active : (mouse.containsMouse ? nav.hover : "transparent")
        }
        Rectangle {
            visible: row.active
            x: 0
            y: 9
            // 2.5 rounded up: the software renderer fills a fractional rectangle to whole pixels and OpenGL
            // blends its last column, so the bar was a pixel wider without a GPU.
            width: 3
            height: face.height - 18
            radius: 2
            color: ViewEnv.tokens.accent
        }
        FocusRing { control: row; controlRadius: 12 }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            preventStealing: row.holdsPress
            onPressed: row.swallowClick = false
            onClicked: {
                if (!row.swallowClick)
                    row.app.nav.openChat(row.chatId)
            }
        }
        GradAvatar {
            id: avatar
            x: row.compact ? (face.width - diameter) / 2 : 9
            anchors.verticalCenter: parent.verticalCenter
            diameter: row.avatarSize
            initialsSize: row.compact ? 13 : 12.5
            gradient: row.avatarGradient
            initials: row.isSaved ? "" : row.initials
            glyph: row.isSaved ? "M19 21l-7-5-7 5V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2z" : ""
            photo: row.isSaved ? "" : row.avatarUrl
            Rectangle {
                objectName: "presenceDot"
                visible: row.sidebar.showPresence(row.isSaved, row.online)
                width: 10
                height: 10
                radius: 5
                x: parent.width - width + (row.compact ? -1 : 0)
                y: parent.height - height + (row.compact ? -1 : 0)
                color: ViewEnv.tokens.online
                border.width: 2
                border.color: ViewEnv.tokens.panel
            }
            UnreadBadge {
                visible: row.compact && row.unread > 0
                count: row.unread
                muted: row.muted
                ring: true
                x: parent.width - width + 4
                y: -4
            }
        }
        Item {
            id: lines
            visible: !row.compact
            x: avatar.x + avatar.width + 10
            width: face.width - x - 9
            height: face.height
            Row {
                id: first
                y: 7
                width: parent.width
                height: 16
                Text {
                    id: title
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, first.width - icons.width
                                    - (timeBlock.visible ? timeBlock.width + 6 : 0))
                    text: row.name
                    textFormat: Text.PlainText
                    font: Style.ts(12.5, 500)
                    lineHeight: 1.25
                    color: nav.fg
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Row {
                    id: icons
                    anchors.verticalCenter: parent.verticalCenter
                    Item {
                        visible: row.verified
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 12
                        VerifiedBadge {
                            x: 4
                            size: 12
                            community: row.isGroup
                            interactive: true
                        }
                    }
                    Text {
                        objectName: "rowEmojiStatus"
                        readonly property string glyph: row.isGroup ? "" : row.sidebar.statusGlyph(row.emojiStatus)
                        anchors.verticalCenter: parent.verticalCenter
                        visible: glyph.length > 0
                        leftPadding: 3
                        text: glyph
                        textFormat: Text.PlainText
                        font: Style.ts(14)
                    }
                    Loader {
                        // Only rows with a hosted status picture carry a renderer.
                        objectName: "rowEmojiStatusPicture"
                        readonly property string picture: row.isGroup ? "" : row.sidebar.statusPicture(row.emojiStatus)
                        anchors.verticalCenter: parent.verticalCenter
                        active: picture.length > 0
                        visible: active
                        sourceComponent: StickerItem {
                            width: 16
                            height: 16
                            format: "image"
                            stickerData: parent ? parent.picture : ""
                        }
                    }
                    Item {
                        // One of the user's own custom emoji; another's keeps its place and shows nothing.
                        id: customStatus
                        objectName: "rowEmojiStatusCustom"
                        readonly property string emojiId: row.isGroup ? "" : row.sidebar.statusCustomId(row.emojiStatus)
                        readonly property var sticker: emojiId !== "" ? row.sidebar.customEmoji[emojiId] : undefined
                        anchors.verticalCenter: parent.verticalCenter
                        visible: emojiId !== ""
                        width: visible ? 19 : 0
                        height: 16
                        Loader {
                            x: 3
                            width: 16
                            height: 16
                            active: customStatus.sticker !== undefined
                            sourceComponent: StickerItem {
                                objectName: "rowEmojiStatusSticker"
                                format: customStatus.sticker.format
                                stickerData: customStatus.sticker.data
                            }
                        }
                    }
                    Mark {
                        objectName: "rowCallIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.calling
                        path: "M22 16.9v3a2 2 0 0 1-2.2 2 19.8 19.8 0 0 1-8.6-3.1 19.5 19.5 0 0 1-6-6A19.8 19.8 0 0 1 2.1 4.2 2 2 0 0 1 4.1 2h3a2 2 0 0 1 2 1.7c.1 1 .4 1.9.7 2.8a2 2 0 0 1-.5 2.1L8 9.9a16 16 0 0 0 6 6l1.3-1.3a2 2 0 0 1 2.1-.4c.9.3 1.8.6 2.8.7a2 2 0 0 1 1.7 2z"
                        color: ViewEnv.tokens.online
                        size: 12
                    }
                    Mark {
                        objectName: "rowMuteIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.muted
                        path: "M13.7 21a2 2 0 0 1-3.4 0M18.6 13A17.9 17.9 0 0 1 18 8M6.3 6.3A5.9 5.9 0 0 0 6 8c0 7-3 9-3 9h14M18 8a6 6 0 0 0-9.3-5M2 2l20 20"
                        color: nav.time
                        size: 12
                    }
                    Mark {
                        objectName: "rowPinIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.pinned && row.sidebar.showPinIcon(lines.width)
                        path: "M12 17v5M9 3h6l-1 7 4 4v3H6v-3l4-4z"
                        color: nav.time
                        size: 11
                    }
                }
            }
            Row {
                id: timeBlock
                objectName: "rowTimeBlock"
                visible: row.sidebar.showTime(lines.width)
                anchors.right: parent.right
                y: 8
                height: 14
                spacing: 3
                SvgIcon {
                    objectName: row.checks === 3 ? "rowPendingMark" : row.checks === 4 ? "rowFailedMark" : "rowChecks"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.checks > 0
                    width: 12
                    height: 12
                    size: 12
                    path: row.checks === 3 ? "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18zM12 7v5l3 2"
                        : row.checks === 4 ? "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18zM12 8v5M12 16.5v.01"
                        : row.checks === 2 ? "M17 6 7 17l-5-5M22 9l-7.5 8-1.5-1.5" : "M20 6 9 17l-5-5"
                    color: row.checks === 4 ? "#FF6B7E" : row.checks === 2 ? ViewEnv.tokens.accentText : nav.time
                    strokeWidth: 2
                }
                Text {
                    objectName: "rowTime"
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.timeText
                    textFormat: Text.PlainText
                    font: Style.ts(10)
                    color: nav.time
                }
            }
            Row {
                y: 27
                width: parent.width - (badge.visible ? badge.width + 6 : 0)
                Text {
                    id: draftMark
                    objectName: "rowDraftMark"
                    visible: row.lineSource === "draft"
                    text: ViewEnv.tr("Черновик", ViewEnv.localeRev) + ": "
                    textFormat: Text.PlainText
                    font: Style.ts(11)
                    color: "#FF6B5E"
                }
                AsWrittenLabel {
                    objectName: "rowPreview"
                    width: parent.width - (draftMark.visible ? draftMark.width : 0)
                    height: implicitHeight
                    text: row.lineText
                    font: Style.ts(11)
                    color: row.lineSource === "typing" ? ViewEnv.tokens.accentText : nav.prev
                }
            }
            UnreadBadge {
                id: badge
                objectName: "unreadBadge"
                visible: row.unread > 0
                count: row.unread
                muted: row.muted
                anchors.right: parent.right
                y: 26
            }
        }
        // A right press opens the chat's menu; the window's layer finds the chat under a right click.
        CtxTarget {
            id: chatTarget
            objectName: "chatRowTarget"
            anchors.fill: parent
            kind: "chat"
            chatId: row.chatId
        }
    }
}
