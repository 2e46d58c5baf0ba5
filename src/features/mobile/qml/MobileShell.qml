import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Calls
import Zelmor.Features.Mobile
import Zelmor.Features.Capture
import Zelmor.Features.Stickers
import Zelmor.Features.Composer
import Zelmor.Features.MobileChat

// The signed-in interface of a narrow window: the home under its tab bar, the chat screen sliding over it,
// the shell's pages, sheets, drawer and folder views, and the window state's layers over them. Navigation
// lives in MobileShellState; this view only stacks and binds.
Rectangle {
    id: root
    property bool startInChat: false
    // False while the desktop layout shows in its place (the shell is kept, resting, for the next switch).
    property bool shown: true
    // The moderation layers over the whole window, which back closes first (written by the root view).
    property bool reportOpen: false
    property bool myNoticesOpen: false
    property bool myReportsOpen: false
    property bool staffQueueOpen: false
    property bool staffDeskOpen: false
    property bool staffAdminOpen: false
    readonly property var app: AppEnv.appState
    readonly property alias shellState: nav
    readonly property real stripInset: strip.visible ? strip.height : 0
    // A moderation layer to close, by its closer's name.
    signal closeLayerRequested(string method)

    // System back: false when nothing was left to close.
    function handleBack() { return nav.handleBack() }

    color: ViewEnv.dark ? "#08080C" : "#FAF8FF"

    MobileShellState {
        id: nav
        objectName: "mobileShellState"
        app: root.app
        startInChat: root.startInChat
        shown: root.shown
        reportOpen: root.reportOpen
        myNoticesOpen: root.myNoticesOpen
        myReportsOpen: root.myReportsOpen
        staffQueueOpen: root.staffQueueOpen
        staffDeskOpen: root.staffDeskOpen
        staffAdminOpen: root.staffAdminOpen
        chatHoldsBack: chatLayer.item !== null && chatLayer.item.recordingLocked === true
        onCloseLayerRequested: method => root.closeLayerRequested(method)
        onFlightRequested: from => flight.fly(from)
        onKeyboardDismissed: root.forceActiveFocus()
    }

    // 1. Home, left out of drawing while the chat covers it.
    MobileHome {
        id: home
        objectName: "mobileHome"
        anchors.fill: parent
        visible: !nav.homeCovered
        topInset: root.stripInset
        currentTab: nav.currentTab
        searchOpen: nav.searchOpen
        searchText: nav.searchText
        onOpenDrawer: nav.openDrawer()
        onOpenChat: (chatId, rowRect) => nav.openChat(chatId, rowRect)
        onOpenFolderMenu: (folderId, anchor) => nav.openFolderMenu(folderId, anchor)
    }
    // 2. The chat screen, slid in from the right by the chat controller. Made on the first open and kept, so
    // later opens only show it; left out of drawing while closed. A rightward drag from its left edge takes it
    // back home; taps there still reach the screen.
    SystemAwareHorizontalDrag {
        objectName: "chatEdgeDrag"
        anchors.fill: parent
        active: nav.chatOpen && root.app !== null && !root.app.overlays.overlayBlocksGestures
        edgeWidth: 40
        direction: SystemAwareHorizontalDrag.Right
        onStarted: nav.dragStart()
        onUpdated: (windowX, dx) => nav.dragUpdate(dx, root.width)
        onEnded: velocity => nav.dragEnd(velocity)
        onCancelled: nav.dragCancel()
        Loader {
            id: chatLayer
            objectName: "mobileChatLayer"
            x: (1 - nav.chatProgress) * root.width
            y: root.stripInset
            width: root.width
            height: root.height - root.stripInset
            property bool made: false
            active: nav.chatBuilt || made
            visible: nav.chatBuilt
            enabled: visible
            onLoaded: made = true
            focus: nav.chatOpen
            sourceComponent: MobileChatScreen {
                onBack: if (!nav.chatHoldsBack) nav.backHome()
                onAttach: nav.openSheet(MobileShellState.Attach)
                onToggleStickers: nav.toggleStickers()
                onDismissStickers: nav.dismissStickers()
            }
        }
    }
    Connections {
        target: nav
        function onNavChanged() { if (!nav.chatOpen && chatLayer.item !== null) chatLayer.item.discardRecording() }
    }
    MobileShellFlight {
        id: flight
        anchors.fill: parent
    }
    // 3. The running call's strip across the top.
    CallPalette {
        id: palette
        brand: ViewEnv.tokens.accent
    }
    CallStrip {
        id: strip
        objectName: "mobileCallStrip"
        width: root.width
        calls: root.app ? root.app.calls : null
        callPalette: palette
    }
    // 4. The tab bar, only over the bare home.
    MobileTabBar {
        objectName: "mobileTabBar"
        anchors.bottom: parent.bottom
        width: root.width
        visible: nav.tabBarShown
        currentTab: nav.currentTab
        searchOpen: nav.searchOpen
        searchText: nav.searchText
        shellState: nav
        onTabTapped: tab => nav.selectTab(tab)
        onSearchQuery: text => nav.searchQuery(text)
        onOpenSearch: nav.openSearch()
        onCloseSearch: nav.closeSearch()
    }
    // 5., 6. The slide-in pages.
    MobileShellSlideIn {
        objectName: "appearancePage"
        anchors.fill: parent
        open: nav.subPage === MobileShellState.Appearance
        animated: nav.shown
        swipeBack: true
        onSwipedBack: nav.closeSub()
        page: Component {
            MobileAppearance {
                onCloseRequested: nav.closeSub()
            }
        }
    }
    MobileShellSlideIn {
        objectName: "profilePage"
        anchors.fill: parent
        open: nav.subPage === MobileShellState.Profile
        animated: nav.shown
        swipeBack: true
        onSwipedBack: nav.closeSub()
        page: Component {
            Wallpaper {
                MobileProfile {
                    anchors.fill: parent
                    bottomPadding: 24
                    onCloseRequested: nav.closeSub()
                }
            }
        }
    }
    // 7. Drawer.
    Loader {
        objectName: "mobileDrawerLayer"
        anchors.fill: parent
        active: nav.drawerOpen
        sourceComponent: MobileDrawer {
            shellState: nav
            progress: nav.drawerProgress
            onCloseRequested: nav.closeDrawer()
            onProfileRequested: nav.openProfileFromDrawer()
            onSettingsRequested: nav.openSettingsFromDrawer()
            onSavedRequested: nav.openSavedFromDrawer()
            onFoldersRequested: nav.openFoldersFromDrawer()
        }
    }
    // 8., 9. The sheets.
    AttachmentMenuModel {
        id: attach
        app: root.app
    }
    FileDialog {
        id: picker
        property int kind: 1
        fileMode: FileDialog.OpenFiles
        onAccepted: attach.picked(selectedFiles, kind)
    }
    Loader {
        objectName: "attachSheetLayer"
        anchors.fill: parent
        active: nav.sheet === MobileShellState.Attach
        sourceComponent: MobileAttachSheet {
            progress: nav.sheetProgress
            pollAllowed: nav.pollAllowed
            onCloseRequested: nav.closeSheet()
            onPoll: nav.attachPoll()
            onPick: source => {
                picker.kind = nav.attachKind(source)
                nav.closeSheet()
                if (source === "camera")
                    photoLayer.active = true
                else if (picker.kind >= 0)
                    picker.open()
            }
        }
    }
    // The camera tile's photo capture over the whole window; its shot joins the composer's pending files.
    Loader {
        id: photoLayer
        objectName: "photoCaptureLayer"
        anchors.fill: parent
        active: false
        sourceComponent: PhotoCapture {
            app: root.app
            // Removed on a later pass: the model's own signal is still running.
            onDone: Qt.callLater(() => photoLayer.active = false)
        }
        onLoaded: item.forceActiveFocus()
    }
    Loader {
        objectName: "stickerSheetLayer"
        anchors.fill: parent
        active: nav.sheet === MobileShellState.Stickers
        sourceComponent: MobileSheet {
            progress: nav.sheetProgress
            onCloseRequested: nav.closeSheet()
            StickerPanel {
                width: parent.width
                height: Math.max(380, Math.min(520, 0.55 * root.height))
                onEmojiPicked: glyph => root.app.composer.setDraft(root.app.composer.draftText + glyph)
            }
        }
    }
    // 10.-12. Folder views.
    MobileShellSlideIn {
        objectName: "folderManagePage"
        anchors.fill: parent
        open: nav.folderManageOpen
        animated: nav.shown
        page: Component {
            MobileFolderManage {
                onCloseRequested: nav.closeFolderManage()
                onEditRequested: folderId => nav.openFolderEditor(folderId, false)
            }
        }
    }
    MobileShellSlideIn {
        objectName: "folderEditorPage"
        anchors.fill: parent
        open: nav.folderEditorOpen
        animated: nav.shown
        keepBuilt: nav.folderEditorId !== ""
        // Another folder gets a fresh editor.
        page: Component {
            Repeater {
                model: [nav.folderEditorId]
                MobileFolderEditor {
                    required property string modelData
                    width: root.width
                    height: root.height
                    folderId: modelData
                    addChats: nav.folderEditorAddChats
                    onCloseRequested: nav.closeFolderEditor()
                }
            }
        }
    }
    Loader {
        objectName: "folderMenuLayer"
        anchors.fill: parent
        active: nav.folderMenuShown
        sourceComponent: MobileFolderMenu {
            folderId: nav.folderMenuId
            anchor: nav.folderMenuAnchor
            onCloseRequested: nav.closeFolderMenu()
            onEditRequested: nav.openFolderEditor(nav.folderMenuId, false)
            onAddChatsRequested: nav.openFolderEditor(nav.folderMenuId, true)
            onManageRequested: nav.openFolderManage()
        }
    }
    // 13. and on: the window state's layers that the root view does not stack for both layouts.
    MobileShellLayers {
        anchors.fill: parent
        shellState: nav
    }
    // The mouse's back button goes back like Escape; other buttons pass through.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: nav.handleBack()
    }
}
