import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Mobile
import Zelmor.Features.Sidebar

// The home screen of the narrow layout on the wallpaper: the body of the chosen tab (chat list, servers,
// own profile) or, while search is open, the search results; an update banner can take the top.
Wallpaper {
    id: root
    property int currentTab: 0
    property bool searchOpen: false
    property string searchText: ""
    property real topInset: 0
    // Room for the floating tab bar.
    readonly property real bottomPadding: 96
    readonly property bool profileTab: !searchOpen && currentTab === MobileShellState.Profile
    signal openDrawer()
    signal openChat(string chatId, rect rowRect)
    signal openFolderMenu(string folderId, point anchor)

    objectName: "mobileHome"

    MobileAppBar {
        id: appBar
        objectName: "profileAppBar"
        y: root.topInset
        width: root.width
        height: visible ? 60 : 0
        visible: root.profileTab
        title: ViewEnv.tr("Профиль", ViewEnv.localeRev)
        trailingIcon: "M12 20h9M16.5 3.5a2.12 2.12 0 0 1 3 3L7 19l-4 1 1-4Z"
        trailingName: ViewEnv.tr("Редактировать профиль", ViewEnv.localeRev)
        onMenuTapped: root.openDrawer()
        onTrailingTapped: AppEnv.appState.ownProfile.openEditProfile()
    }
    UpdateBanner {
        id: banner
        y: appBar.y + appBar.height
        width: root.width
        height: implicitHeight
    }
    Item {
        id: body
        y: banner.y + banner.height
        width: root.width
        height: root.height - y
        // The chat list also stays under search, so its quick filter survives a search.
        Loader {
            objectName: "chatsBody"
            anchors.fill: parent
            active: root.searchOpen || root.currentTab === MobileShellState.Chats
                    || root.currentTab === MobileShellState.Search
            sourceComponent: MobileHomeChats {
                searchMode: root.searchOpen
                searchText: root.searchText
                bottomPadding: root.bottomPadding
                onOpenDrawer: root.openDrawer()
                onOpenChat: (chatId, rowRect) => root.openChat(chatId, rowRect)
                onOpenFolderMenu: (folderId, anchor) => root.openFolderMenu(folderId, anchor)
            }
        }
        Loader {
            objectName: "serversBody"
            anchors.fill: parent
            active: !root.searchOpen && root.currentTab === MobileShellState.Servers
            sourceComponent: MobileGuilds {}
        }
        Loader {
            objectName: "profileBody"
            anchors.fill: parent
            active: root.profileTab
            sourceComponent: MobileProfile {
                bottomPadding: root.bottomPadding
            }
        }
    }
}
