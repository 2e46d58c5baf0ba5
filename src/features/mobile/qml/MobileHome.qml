import QtQuick
import Zelmor.Widgets

// The home screen of the narrow layout: its tab bodies under the tab bar.
Item {
    property int currentTab: 0
    property bool searchOpen: false
    signal openDrawer()
    signal openChat(string chatId, rect rowRect)
    signal openFolderMenu(string folderId, point anchor)
}
