import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Conversation

// The open chat's messages, oldest at the top and newest at the bottom, with a day row before every day; a
// comment thread shows only its root and its comments.
Item {
    id: root
    property real topPad: 66
    property real bottomPad: 94
    readonly property var app: AppEnv.appState
    readonly property alias controller: controller
    readonly property alias listView: list
    readonly property alias selection: selection
    readonly property alias rows: rows
    readonly property bool loading: app !== null && app.history.activeLoading
    readonly property bool empty: list.count === 0
    readonly property string loadError: app !== null ? app.history.activeLoadError : ""

    MessageRows {
        id: rows
        app: root.app
    }
    // Text selection across the rows: the list sits inside it, so it sees every press on the rows first.
    MessageSelection {
        id: selection
        objectName: "messageSelection"
        anchors.fill: parent
        view: list
        app: root.app
        topInset: root.topPad
        bottomInset: root.bottomPad
    }
    ListView {
        id: list
        objectName: "messageList"
        parent: selection
        anchors.fill: parent
        clip: true
        model: rows
        // A spin goes as far at any frame rate.
        WheelFlick { target: list }
        // Short histories sit at the bottom, as a list laid out from the bottom up would place them.
        topMargin: root.topPad + controller.extraTop
        bottomMargin: root.bottomPad
        // Rows are not pooled: a new row is made as fast as a pooled one is bound again, and after a long
        // scroll the pool kept some twenty rows alive beside those shown.
        reuseItems: false
        boundsBehavior: Flickable.StopAtBounds
        highlightFollowsCurrentItem: true
        highlightMoveDuration: 0
        currentIndex: controller.highlightRow
        highlight: Rectangle {
            radius: 12
            color: ViewEnv.tokens.accent
            opacity: controller.highlightRow >= 0 ? (ViewEnv.dark ? 0.2 : 0.12) : 0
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
        delegate: MessageRow {
            width: ListView.view.width
        }
        onTopMarginChanged: controller.keepNewest()
        onBottomMarginChanged: controller.keepNewest()
        onContentYChanged: controller.viewMoved()
        onHeightChanged: controller.viewResized()
        onContentHeightChanged: controller.contentResized()
    }
    // New messages of others for screen readers: an alert named by the newest one, read out as it changes.
    Item {
        objectName: "arrivalAnnouncement"
        width: 1
        height: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: controller.arrival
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
    // The greeting card and the loading skeleton are made only while shown: a chat with messages holds neither
    // (nor the greeting's sticker).
    Loader {
        active: root.empty && !root.loading && root.loadError === "" && root.app !== null
                && root.app.chatList.savedChatId !== root.app.nav.active
        anchors.centerIn: parent
        anchors.verticalCenterOffset: (root.topPad - root.bottomPad) / 2
        sourceComponent: EmptyChatGreeting {
            mayPost: root.app !== null && root.app.nav.active !== "" && root.app.posting.canIPostHere()
        }
    }
    Text {
        objectName: "historyLoadError"
        visible: root.empty && root.loadError !== ""
        anchors.centerIn: parent
        anchors.verticalCenterOffset: (root.topPad - root.bottomPad) / 2
        width: Math.min(implicitWidth, parent.width - 48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.loadError
        textFormat: Text.PlainText
        font: Style.ts(14, 600)
        color: ViewEnv.tokens.dim
    }
    Loader {
        active: root.empty && root.loading && root.loadError === ""
        anchors.fill: parent
        sourceComponent: SkeletonBubbles {
            objectName: "skeletonBubbles"
            leftPadding: 18
            rightPadding: 18
            topPadding: root.topPad
            bottomPadding: root.bottomPad
        }
    }
    JumpToBottomButton {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomPad + 8
        atBottom: controller.atBottom || root.empty
        onTapped: controller.scrollToNewest()
    }
}
