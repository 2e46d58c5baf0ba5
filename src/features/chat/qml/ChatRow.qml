import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// One chat of the list: avatar with presence and unread marks, name line with icons and time, preview line.
Item {
    id: row
    property SidebarModel sidebar: SidebarModel {}
    property string chatId: ""
    property string name: ""
    property string avatarGradient: ""
    property string initials: ""
    property string avatarUrl: ""
    property bool online: false
    property string preview: ""
    property string timeText: ""
    property int unread: 0
    property bool pinned: false
    property bool muted: false
    property bool isGroup: false
    property bool isSaved: false
    property string draft: ""
    property bool verified: false
    property bool compact: false
    // The row's press area, for handlers that must see a press before it takes the grab.
    property alias pressArea: mouse
    // Set by rows that move under the pointer, so the list does not take the press for a flick.
    property bool holdsPress: false
    // Set when a press ended a drag rather than a tap; the next press clears it.
    property bool swallowClick: false

    readonly property var app: ViewEnv.appState
    readonly property bool active: app !== null && app.nav.active === chatId
    readonly property string typing: app !== null && sidebar.stateRev >= 0 ? app.labels.typingLine(chatId) : ""
    readonly property string liveDraft: active && app !== null ? app.composer.draftText : ""
    readonly property var line: sidebar.previewOf(chatId, isSaved, draft, preview, typing, liveDraft)
    readonly property int marks: app !== null && sidebar.stateRev >= 0 && app.msgsRev >= 0
                                 ? sidebar.deliveryMarks(isSaved, app.labels.lastOutgoingChecks(chatId)) : 0
    readonly property real avatarSize: compact ? 40 : 34

    // The marker the context-menu layer finds under a right click.
    readonly property string ctxKind: "chat"
    readonly property string ctxChatId: chatId

    objectName: "chatRow_" + chatId
    width: ListView.view ? ListView.view.width : 200
    height: compact ? 50 : 48

    NavColors {
        id: nav
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: row.active ? nav.active : (mouse.containsMouse ? nav.hover : "transparent")
    }
    Rectangle {
        visible: row.active
        x: 0
        y: 9
        width: 2.5
        height: row.height - 18
        radius: 2
        color: ViewEnv.tokens.accent
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        preventStealing: row.holdsPress
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: row.swallowClick = false
        onClicked: function (ev) {
            if (row.swallowClick)
                return
            if (ev.button === Qt.RightButton) {
                const p = mapToItem(null, ev.x, ev.y)
                row.app.overlays.openChatCtx(row.chatId, p.x, p.y)
            } else {
                row.app.nav.openChat(row.chatId)
            }
        }
    }
    GradAvatar {
        id: avatar
        x: row.compact ? (row.width - diameter) / 2 : 9
        anchors.verticalCenter: parent.verticalCenter
        diameter: row.avatarSize
        initialsSize: row.compact ? 13 : 12.5
        gradient: row.avatarGradient
        initials: row.isSaved ? "" : row.initials
        glyph: row.isSaved ? "🔖" : ""
        photo: row.isSaved ? "" : row.avatarUrl
        Rectangle {
            visible: sidebar.showPresence(row.isSaved, row.online)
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
        width: row.width - x - 9
        height: row.height
        Row {
            id: first
            y: 7
            width: parent.width
            spacing: 0
            Text {
                id: title
                width: Math.min(implicitWidth, first.width - icons.width - (timeBlock.visible ? timeBlock.width + 6 : 0))
                text: row.name
                font: Style.ts(12.5, 500)
                color: nav.fg
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Row {
                id: icons
                spacing: 5
                leftPadding: 4
                VerifiedBadge {
                    visible: row.verified
                    size: 12
                    community: row.isGroup
                }
                Text {
                    visible: row.muted
                    text: "🔕"
                    font: Style.ts(10)
                    color: nav.time
                }
                Text {
                    visible: row.pinned && sidebar.showPinIcon(lines.width)
                    text: "📌"
                    font: Style.ts(9)
                    color: nav.time
                }
            }
        }
        Row {
            id: timeBlock
            visible: sidebar.showTime(lines.width)
            anchors.right: parent.right
            y: 8
            spacing: 3
            Text {
                visible: row.marks > 0
                text: row.marks === 2 ? "✓✓" : "✓"
                font: Style.ts(10, 600)
                color: row.marks === 2 ? ViewEnv.tokens.accentText : nav.time
            }
            Text {
                objectName: "rowTime"
                text: row.timeText
                font: Style.ts(10)
                color: nav.time
            }
        }
        Row {
            y: 27
            width: parent.width - (badge.visible ? badge.width + 6 : 0)
            Text {
                id: draftMark
                visible: row.line.source === "draft"
                text: ViewEnv.tr("Черновик", ViewEnv.localeRev) + ": "
                font: Style.ts(11)
                color: "#FF6B5E"
            }
            Text {
                objectName: "rowPreview"
                width: parent.width - (draftMark.visible ? draftMark.width : 0)
                text: row.line.text
                textFormat: Text.PlainText
                font: Style.ts(11)
                color: row.line.source === "typing" ? ViewEnv.tokens.accentText : nav.prev
                elide: Text.ElideRight
                maximumLineCount: 1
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
}
