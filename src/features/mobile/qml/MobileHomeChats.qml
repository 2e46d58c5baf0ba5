import QtQuick
import QtQuick.Controls
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Mobile
import Zelmor.Features.MobileChat

// The chats body of the home: the floating top row (menu, quick filters or the archive capsule, compose) over
// the chat list with the folder strip, the stories rail, the archive entry, the pinned block and the rows.
// In search mode it shows the search results instead.
Item {
    id: root
    property bool searchMode: false
    property string searchText: ""
    property real bottomPadding: 96
    readonly property var app: AppEnv.appState
    readonly property real topPad: 6 + 44 + 8
    // The chat whose peek is open.
    property string peekId: ""
    function closePeek() { peekId = "" }
    signal openDrawer()
    signal openChat(string chatId, rect rowRect)
    signal openFolderMenu(string folderId, point anchor)

    MobileHomeList {
        id: homeList
        objectName: "homeList"
        app: root.app
    }
    MobileChatRowSwipe {
        id: swiper
        objectName: "homeSwipe"
    }
    Loader {
        objectName: "searchBody"
        anchors.fill: parent
        active: root.searchMode
        // The shell hands the tab bar's text to the search after its pause; the page only shows what is stored.
        sourceComponent: MobileSearch {
            onOpenChat: chatId => root.openChat(chatId, Qt.rect(0, 0, 0, 0))
        }
    }
    ListView {
        id: chats
        objectName: "homeChatList"
        anchors.fill: parent
        visible: !root.searchMode
        topMargin: root.topPad
        bottomMargin: root.bottomPadding
        boundsBehavior: Flickable.DragAndOvershootBounds
        interactive: !swiper.dragging
        model: homeList.rows
        ScrollBar.vertical: ScrollBar {}
        // The list grows its header above the first row, so a header that grows later (the folder strip with
        // the first folder) would slide up under the top row: a list resting at its top stays there.
        property bool restsAtTop: true
        function keepTop() { if (restsAtTop && !moving) toTop() }
        // The top with the header in sight (positionViewAtBeginning lines up the first row, under the header).
        function toTop() { restsAtTop = true; contentY = originY - topMargin }
        onMovementStarted: swiper.closeAll()
        onMovementEnded: restsAtTop = atYBeginning
        // Pulled past the top by the spinner's reach and let go: the chats and the open guild load again.
        onDragEnded: if (-verticalOvershoot >= refreshSpinner.reach) homeList.refresh()
        // A new folder: the list comes in from its side, at its top.
        transform: Translate {
            id: shift
        }
        NumberAnimation {
            id: slide
            target: shift
            property: "x"
            to: 0
            duration: 300
            easing.type: Easing.OutCubic
        }
        Connections {
            target: homeList
            function onFolderSlide(direction) { chats.toTop(); Qt.callLater(chats.keepTop); slide.from = ViewEnv.reduceMotion ? 0 : direction * 0.28 * root.width; slide.restart() }
        }
        header: Column {
            width: chats.width
            onHeightChanged: Qt.callLater(chats.keepTop)
            MobileFolderStrip {
                objectName: "homeFolderStrip"
                width: parent.width
                visible: !homeList.archiveView && root.app !== null && root.app.folders.hasCustomFolders
                height: visible ? implicitHeight : 0
                onOpenFolderMenu: (folderId, anchor) => root.openFolderMenu(folderId, anchor)
            }
            MobileStoriesRail {
                width: parent.width
                visible: !homeList.archiveView
            }
            MobileHomeArchiveEntry {
                objectName: "homeArchiveEntry"
                width: parent.width
                visible: homeList.archiveEntryShown
                count: homeList.archivedCount
                onTapped: root.app.folders.toggleArchivedView()
            }
            SkeletonChatList {
                objectName: "homeSkeleton"
                x: 14
                width: parent.width - 28
                visible: homeList.loading
                count: 9
                avatar: 50
            }
            Text {
                objectName: "homeEmpty"
                width: parent.width
                visible: homeList.empty
                topPadding: 40
                bottomPadding: 40
                horizontalAlignment: Text.AlignHCenter
                text: homeList.emptyText
                textFormat: Text.PlainText
                color: ViewEnv.tokens.dim
                font: Style.mts(14)
            }
        }
        // The outline of the pinned block around the first rows.
        Rectangle {
            objectName: "homePinnedBlock"
            parent: chats.contentItem
            visible: homeList.pinnedCount > 0
            z: -1
            x: 12
            y: chats.headerItem ? chats.headerItem.y + chats.headerItem.height : 0
            width: chats.width - 24
            height: homeList.pinnedCount * (chats.currentItem ? chats.currentItem.height : 61)
            radius: 22
            color: "transparent"
            border.width: Style.hairline(GraphicsInfo.api)
            border.color: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.13) : ViewEnv.tokens.border
        }
        delegate: MobileChatRow {
            required property int index
            swipe: swiper
            glassVariant: root.app ? root.app.settings.variant : 1
            showPin: index >= homeList.pinnedCount
            divider: index !== homeList.pinnedCount - 1 && index !== chats.count - 1
            onTapped: rowRect => root.openChat(chatId, rowRect)
            onLongPressed: root.peekId = chatId
            onMuteRequested: root.app.chatList.toggleMuteChat(chatId)
            onDeleteRequested: root.app.chatList.deleteChat(chatId)
        }
    }
    EdgeBlur {
        visible: !root.searchMode
        width: root.width
        height: root.topPad
    }
    MobileHomeTopRow {
        objectName: "homeTopRow"
        visible: !root.searchMode
        x: 12
        y: 6
        width: root.width - 24
        list: homeList
        onMenuTapped: root.openDrawer()
    }
    // Over the whole window, the tab bar included; the card and "Открыть" open the chat from the card.
    Loader {
        objectName: "homePeek"
        parent: root.Window.window ? root.Window.window.contentItem : root
        anchors.fill: parent
        z: 1000
        active: root.peekId !== ""
        sourceComponent: MobileChatPeek {
            chatId: root.peekId
            // The peek goes after the signal that closes it, so an open that follows the close still lands.
            onCloseRequested: Qt.callLater(root.closePeek)
            onOpenRequested: (chatId, cardRect) => root.openChat(chatId, cardRect ? cardRect : Qt.rect(0, 0, 0, 0))
        }
    }
    // The pull-to-refresh spinner, from under the top row down as the list is pulled; it turns while the
    // refresh runs.
    Rectangle {
        id: refreshSpinner
        objectName: "homeRefreshSpinner"
        readonly property real reach: 72
        readonly property real pull: Math.min(reach, Math.max(0, -chats.verticalOvershoot))
        visible: !root.searchMode && (homeList.refreshing || pull > 4)
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.topPad + (homeList.refreshing ? reach : pull) / 2 - height / 2
        width: 36
        height: 36
        radius: 18
        color: ViewEnv.tokens.cardBg
        opacity: homeList.refreshing ? 1 : pull / reach
        SpinArc {
            anchors.centerIn: parent
            width: 24
            height: 24
            color: ViewEnv.tokens.accent
            // It follows the pull until the refresh runs, then it turns.
            progress: refreshSpinner.pull / refreshSpinner.reach * 0.75
            NumberAnimation on progress {
                running: homeList.refreshing && refreshSpinner.visible
                from: 0
                to: 1
                duration: 900
                loops: Animation.Infinite
            }
        }
    }
}
