import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Mobile

// One chat of the home list: avatar with presence, name line with badges, mute mark, ticks and time, the
// preview or draft line with the unread counter or pin mark. Dragged to the left it uncovers mute and delete;
// one row of the list is open at a time (the swipe controller).
Item {
    id: row
    // A row of the list for screen readers and the keyboard, read as the words it shows: Enter and Space open it.
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.focusable: true
    Accessible.onPressAction: press.clicked(null)
    Keys.onReturnPressed: press.clicked(null)
    Keys.onSpacePressed: press.clicked(null)
    // The chat list model's roles.
    required property string chatId
    required property string name
    required property string avatarGradient
    required property string initials
    required property string avatarUrl
    required property bool online
    required property string previewLine
    required property string preview
    required property string timeText
    required property int unread
    required property bool pinned
    required property bool muted
    required property bool isGroup
    required property bool isSaved
    required property string draftLine
    required property bool verified
    required property string emojiStatus
    required property int marks
    property MobileChatRowSwipe swipe: null
    property bool showPin: true
    property bool divider: true
    property int glassVariant: 1
    // How far the row is pulled to the left (0 or less).
    property real offset: 0
    readonly property var size: MobileChatRowRules.rowSize(glassVariant)
    readonly property int ticks: MobileChatRowRules.ticks(isSaved, marks)
    readonly property color secondary: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.48) : ViewEnv.tokens.dim
    readonly property color meta: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.38) : ViewEnv.tokens.faint
    signal tapped(rect rowRect)
    signal longPressed()
    signal muteRequested()
    signal deleteRequested()

    function settle(target) { settleAnim.to = target; settleAnim.restart() }
    function onTap(action) {
        if (action === "open") {
            const at = row.mapToItem(null, 0, 0)
            row.tapped(Qt.rect(at.x, at.y, row.width, row.height))
        }
        else if (action === "close") row.settle(0)
    }
    function act(key) {
        row.swipe.closeIfOpen(row.chatId)
        row.settle(0)
        if (key === "mute") row.muteRequested(); else row.deleteRequested()
    }

    objectName: "mobileChatRow_" + chatId
    width: ListView.view ? ListView.view.width : 360
    height: size.top + size.avatar + 11
    // Without the clip, what a row draws reaches past it: over the narrow window's title bar.
    clip: true

    NumberAnimation {
        id: settleAnim
        target: row
        property: "offset"
        duration: ViewEnv.reduceMotion ? 0 : MobileChatRowRules.settleMs
        easing.type: Easing.OutQuad
    }
    // Opening another row closes this one.
    Connections {
        target: row.swipe
        function onOpenIdChanged() { if (row.swipe.openId !== row.chatId && row.offset !== 0) row.settle(0) }
    }
    // The actions under the row, uncovered from the right.
    Item {
        objectName: "swipeActions"
        anchors.right: parent.right
        width: MobileChatRowRules.panelWidth(row.offset)
        height: parent.height
        clip: true
        visible: width > 0
        Row {
            anchors.right: parent.right
            height: parent.height
            Repeater {
                model: [
                    { key: "mute", fill: ViewEnv.tokens.accent,
                      icon: row.muted ? "M11 5 6 9H2v6h4l5 4V5ZM15.54 8.46a5 5 0 0 1 0 7.07M19.07 4.93a10 10 0 0 1 0 14.14"
                                      : "M11 5 6 9H2v6h4l5 4V5ZM23 9l-6 6M17 9l6 6" },
                    { key: "delete", fill: "#E8657A",
                      icon: "M3 6h18M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2m3 0v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V6h14Z" }
                ]
                Rectangle {
                    required property var modelData
                    objectName: "swipe_" + modelData.key
                    width: MobileChatRowRules.buttonWidth
                    height: parent.height
                    color: modelData.fill
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        size: 22
                        path: parent.modelData.icon
                        color: "white"
                        strokeWidth: 1.9
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: row.act(parent.modelData.key)
                    }
                }
            }
        }
    }
    // The row's face, moved with the drag.
    Item {
        id: face
        x: row.offset
        width: row.width
        height: row.height
        Rectangle {
            anchors.fill: parent
            color: press.pressed && !press.dragging ? MobileTokens.mHover(ViewEnv.tokens) : "transparent"
            Behavior on color { ColorAnimation { duration: 110 } }
        }
        GradAvatar {
            id: avatar
            x: 14
            y: row.size.top
            diameter: row.size.avatar
            initialsSize: row.size.initials
            gradient: row.avatarGradient
            initials: row.isSaved ? "" : row.initials
            glyph: row.isSaved ? "M19 21l-7-5-7 5V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2z" : ""
            photo: row.isSaved ? "" : row.avatarUrl
        }
        Rectangle {
            objectName: "presenceDot"
            visible: row.online && !row.isSaved
            x: avatar.x + avatar.width - 12
            y: avatar.y + avatar.height - 12
            width: 12
            height: 12
            radius: 6
            color: "#3DD68C"
            border.width: 2.2
            border.color: MobileTokens.mStoryGap(ViewEnv.tokens)
        }
        Item {
            id: column
            x: avatar.x + avatar.width + 12
            y: row.size.top
            width: row.width - x - 14
            height: row.height - y
            Row {
                id: firstLine
                width: parent.width
                height: 20
                spacing: 4
                Text {
                    objectName: "rowName"
                    width: Math.min(implicitWidth, firstLine.width - tail.width - badges.width - 12)
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: ViewEnv.tokens.text
                    font: Style.mts(15, 500)
                }
                Row {
                    id: badges
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    VerifiedBadge {
                        visible: row.verified
                        size: 15
                        community: row.isGroup
                    }
                    Text {
                        visible: !row.isGroup && text !== ""
                        text: MobileChatRowRules.statusGlyph(row.emojiStatus)
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                    }
                    SvgIcon {
                        objectName: "muteMark"
                        visible: row.muted
                        width: 13
                        height: 13
                        size: 13
                        path: "M13.73 21a2 2 0 0 1-3.46 0M18.63 13A17.89 17.89 0 0 1 18 8M6.26 6.26A5.86 5.86 0 0 0 6 8c0 7-3 9-3 9h14M18 8a6 6 0 0 0-9.33-5M1 1l22 22"
                        color: row.meta
                        strokeWidth: 1.8
                    }
                }
            }
            Row {
                id: tail
                anchors.right: parent.right
                height: 20
                spacing: 4
                SvgIcon {
                    objectName: "rowTicks"
                    visible: row.ticks > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    size: 14
                    path: row.ticks === 3 ? "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18zM12 7v5l3 2"
                        : row.ticks === 4 ? "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18zM12 8v5M12 16.5v.01"
                        : row.ticks === 2 ? "M1 13l4 4L15 7M9 15l2 2L23 7" : "M5 13l4 4L19 7"
                    color: row.ticks === 4 ? "#FF6B7E" : row.ticks === 2 ? ViewEnv.tokens.accent : row.meta
                    strokeWidth: 2
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.timeText
                    textFormat: Text.PlainText
                    color: row.meta
                    font: Style.mts(11.5)
                }
            }
            Row {
                objectName: "rowPreview"
                y: 22
                width: parent.width - (endMark.visible ? endMark.width + 8 : 0)
                Text {
                    id: draftMark
                    visible: row.draftLine !== ""
                    text: ViewEnv.tr("Черновик: ", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: "#FF6B5E"
                    font: Style.mts(13)
                }
                AsWrittenLabel {
                    objectName: "rowPreviewText"
                    width: parent.width - (draftMark.visible ? draftMark.width : 0)
                    height: implicitHeight
                    text: row.draftLine !== "" ? MobileChatRowRules.oneLine(row.draftLine) : MobileChatRowRules.previewText(row.previewLine !== "" ? row.previewLine : row.preview)
                    color: row.secondary
                    font: Style.mts(13)
                }
            }
            Item {
                id: endMark
                anchors.right: parent.right
                y: 21
                width: pill.visible ? pill.width : pin.width
                height: 20
                visible: row.unread > 0 || (row.pinned && row.showPin)
                Rectangle {
                    id: pill
                    objectName: "unreadPill"
                    visible: row.unread > 0
                    anchors.right: parent.right
                    width: Math.max(20, count.implicitWidth + 12)
                    height: 20
                    radius: 10
                    color: !row.muted ? ViewEnv.tokens.accent : ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.16) : ViewEnv.tokens.hover
                    Text {
                        id: count
                        anchors.centerIn: parent
                        text: String(row.unread)
                        textFormat: Text.PlainText
                        color: !row.muted ? "white" : ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.6) : ViewEnv.tokens.dim
                        font: Style.mts(11.5, 700)
                    }
                }
                SvgIcon {
                    id: pin
                    objectName: "pinMark"
                    visible: !pill.visible
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    size: 14
                    path: "M12 17v5M9 10.76V6h6v4.76l2 3.24H7l2-3.24ZM8 2h8"
                    color: row.meta
                    strokeWidth: 1.8
                }
            }
            Rectangle {
                visible: row.divider
                anchors.bottom: parent.bottom
                width: parent.width
                height: 0.5
                color: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.08) : ViewEnv.tokens.border
            }
        }
    }
    // Taps, long presses and the leftward drag; while the row is open a tap on it only closes it.
    MouseArea {
        id: press
        readonly property bool dragging: row.swipe !== null && row.swipe.dragging
        // Over the row's visible part only: the uncovered actions take their own taps.
        width: row.width + row.offset
        height: row.height
        preventStealing: dragging
        onPressed: mouse => { settleAnim.stop(); row.swipe.press(row.chatId, mouse.x) }
        onPositionChanged: mouse => row.offset = row.swipe.move(mouse.x, row.offset)
        onReleased: if (dragging) row.settle(row.swipe.release(row.offset))
        onCanceled: if (row.offset !== 0 && row.swipe.openId !== row.chatId) row.settle(0)
        onClicked: row.onTap(row.swipe.tap(row.chatId, row.offset))
        onPressAndHold: if (!dragging && row.offset === 0) row.longPressed()
    }
}
