import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Sidebar

// Under the sidebar's top area: search results, the pre-search surface, the archive or the folder's chats.
Item {
    id: body
    property SidebarModel sidebar: SidebarModel {}
    property bool compact: false
    property real topInset: 0
    readonly property var app: AppEnv.appState
    readonly property real sideInset: compact ? 6 : 8
    readonly property bool loadedOnce: app !== null && app.chatList.chatsLoaded

    NavColors {
        id: nav
    }
    Loader {
        anchors.fill: parent
        anchors.topMargin: body.topInset
        active: body.sidebar.mode === "results"
        sourceComponent: SearchResults {
            sidebar: body.sidebar
            sideInset: body.sideInset
        }
    }
    // Made only while shown: its lists follow every change of the chats.
    Loader {
        y: body.topInset + 2
        width: body.width
        height: body.height - y
        active: body.sidebar.mode === "presearch"
        sourceComponent: PreSearchSurface {
            objectName: "preSearchSurface"
            sidebar: body.sidebar
            sideInset: body.sideInset
        }
    }
    Rectangle {
        objectName: "chatListError"
        readonly property string text: body.app !== null ? body.app.chatList.loadError : ""
        visible: text !== "" && body.sidebar.mode === "chats"
        z: 1
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: Math.min(errorText.implicitWidth + 24, parent.width - 2 * body.sideInset)
        height: errorText.implicitHeight + 12
        radius: height / 2
        color: ViewEnv.tokens.cardBg
        border.width: 1
        border.color: ViewEnv.tokens.border
        Text {
            id: errorText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.parent.width - 2 * body.sideInset - 24)
            elide: Text.ElideRight
            text: parent.text
            textFormat: Text.PlainText
            font: Style.ts(12.5, 600)
            color: ViewEnv.tokens.dim
        }
    }
    // Only until the first list arrives, so it is made only then.
    Loader {
        active: body.sidebar.mode === "chats" && !body.loadedOnce && chatList.count === 0
        x: body.sideInset
        y: body.topInset + 2
        width: body.width - 2 * body.sideInset
        sourceComponent: SkeletonChatList {
            objectName: "chatListSkeleton"
            count: 9
            avatar: body.compact ? 40 : 34
        }
    }
    ListView {
        id: chatList
        objectName: "chatList"
        visible: body.sidebar.mode === "chats" || body.sidebar.mode === "archive"
        x: body.sideInset
        width: body.width - 2 * body.sideInset
        height: body.height
        clip: true
        topMargin: body.topInset + 2
        bottomMargin: 14
        spacing: 2
        reuseItems: true
        // A spin goes as far at any frame rate.
        WheelFlick { target: chatList }
        model: body.sidebar.mode === "archive" ? body.sidebar.archived : body.sidebar.chats
        header: Item {
            width: chatList.width
            // The back header of the archive is followed by the list's 2 px gap, the entry is not.
            height: entry.item ? entry.item.height + (body.sidebar.mode === "archive" ? 2 : 0) : 0
            Loader {
                id: entry
                width: parent.width
                active: body.sidebar.mode === "archive"
                        || body.sidebar.archiveEntryShown
                sourceComponent: ArchiveEntry {
                    sidebar: body.sidebar
                    compact: body.compact
                    back: body.sidebar.mode === "archive"
                }
            }
        }
        // The outline of the pinned block, around the first rows of the list.
        Rectangle {
            objectName: "pinnedBlock"
            readonly property int rows: body.sidebar.mode === "chats" ? body.sidebar.pinnedRows : 0
            parent: chatList.contentItem
            visible: rows > 0
            z: -1
            y: chatList.headerItem ? chatList.headerItem.y + chatList.headerItem.height : 0
            width: chatList.width
            height: rows * ((body.compact ? 50 : 48) + chatList.spacing) + 6
            radius: 16
            color: "transparent"
            border.width: Style.hairline(GraphicsInfo.api)
            border.color: "#21FFFFFF"
        }
        delegate: PinDragRow {
            sidebar: body.sidebar
            // The pinned rows lead the list and only they read their place: a chat moving up below them
            // re-evaluates nothing in the rows it passes.
            inBlock: body.sidebar.mode === "chats" && pinned
            // 3 px inside the outline, 8 px under it.
            padTop: inBlock && index === 0 ? 3 : 0
            padBottom: inBlock && index === body.sidebar.pinnedRows - 1 ? 11 : 0
            padSide: inBlock ? 3 : 0
            compact: body.compact
            listView: chatList
        }
    }
    ScrollHandle {
        flickable: chatList
        visible: chatList.visible && needed
        x: chatList.x + chatList.width - width
        y: chatList.topMargin
        height: chatList.height - chatList.topMargin - chatList.bottomMargin
    }
}
