import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Conversation
import Zelmor.Features.MobileChat

// The chat screen's message list: the desktop list's rows and scrolling, newest at the bottom, behind the
// floating header and the composer. Rows swipe left to reply; a comment thread shows only its own messages.
Item {
    id: root
    property real topPad: 80
    property real bottomPad: 90
    readonly property var app: AppEnv.appState
    readonly property alias controller: controller
    readonly property alias tracker: tracker
    readonly property alias rows: rows
    readonly property alias listView: list
    // For the floating date pill and the header.
    readonly property string dateKey: controller.pillDate
    readonly property bool pillVisible: controller.pillVisible
    readonly property real headerShrink: tracker.headerShrink
    readonly property bool loading: app !== null && app.history.activeLoading
    readonly property bool empty: list.count === 0
    readonly property bool savedChat: app !== null && app.chatList.savedChatId === app.nav.active

    objectName: "mobileMessageList"

    MessageRows {
        id: rows
        app: root.app
    }
    ListView {
        id: list
        objectName: "messageList"
        anchors.fill: parent
        clip: true
        model: rows
        topMargin: root.topPad + controller.extraTop
        bottomMargin: root.bottomPad
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        highlightFollowsCurrentItem: true
        highlightMoveDuration: 0
        currentIndex: controller.highlightRow
        highlight: Rectangle {
            color: ViewEnv.tokens.accent
            opacity: controller.highlightRow >= 0 ? 0.15 : 0
            Behavior on opacity {
                NumberAnimation {
                    duration: 300
                }
            }
        }
        section.property: "day"
        section.delegate: DaySeparatorPill {
            required property string section
            width: ListView.view.width
            day: section
        }
        delegate: MobileChatSwipeRow {
            width: ListView.view.width
        }
        onTopMarginChanged: controller.keepNewest()
        onBottomMarginChanged: controller.keepNewest()
        onContentYChanged: controller.viewMoved()
        onHeightChanged: controller.viewResized()
        onContentHeightChanged: controller.contentResized()
        onDraggingChanged: if (dragging) tracker.dragStarted()
    }
    MessageListController {
        id: controller
        app: root.app
        view: list
        live: list.visible
        model: rows.thread ? rows.rows : null
        topPad: root.topPad
        bottomPad: root.bottomPad
    }
    MobileListTracker {
        id: tracker
        controller: controller
        rows: rows.rows
        view: list
        reduceMotion: ViewEnv.reduceMotion
    }
    EmptyChatGreeting {
        visible: root.empty && !root.loading && root.app !== null && !root.savedChat
        anchors.centerIn: parent
        anchors.verticalCenterOffset: (root.topPad - root.bottomPad) / 2
        mayPost: root.app !== null && root.app.nav.active !== "" && root.app.posting.canIPostHere()
        narrow: true
    }
    SkeletonBubbles {
        objectName: "skeletonBubbles"
        visible: root.empty && root.loading
        anchors.fill: parent
        leftPadding: 12
        rightPadding: 12
        topPadding: root.topPad
        bottomPadding: root.bottomPad
    }
    MobileChatScrollDown {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomPad + 8
        shown: tracker.scrollDownShown && !root.empty
        badge: tracker.newBadge
        onTapped: tracker.scrollDown()
    }
}
