import QtQuick
import Zelmor.Features.Common

// The administration pages of one chat, routed by the state's chat-info page name; each page is a view of
// its own that the chat info dialog can host. A page's state starts anew each time it is entered.
Item {
    id: root
    property string chatId: ""
    readonly property string page: AppEnv.appState ? AppEnv.appState.admin.chatInfoView : "info"
    readonly property string file: page === "members" || page === "admins" ? "MembersView.qml"
        : page === "adminEdit" ? "AdminEditView.qml"
        : page === "restrict" ? "RestrictView.qml"
        : page === "permissions" ? "PermissionsView.qml"
        : page === "invites" ? "InviteLinksView.qml"
        : page === "chatSettings" ? "ChatSettingsView.qml"
        : page === "editInfo" ? "EditInfoView.qml"
        : page === "addMembers" ? "AddMembersView.qml"
        : page === "banned" ? "BannedView.qml"
        : page === "recentActions" ? "RecentActionsView.qml"
        : "AdminInfoView.qml"
    property alias current: loader.item
    signal closeRequested()

    implicitWidth: 420
    implicitHeight: 600

    onFileChanged: loader.setSource(file, {chatId: chatId})
    onChatIdChanged: loader.setSource(file, {chatId: chatId})
    Component.onCompleted: loader.setSource(file, {chatId: chatId})

    Loader {
        id: loader
        anchors.fill: parent
        onLoaded: {
            if (root.file === "MembersView.qml")
                item.adminsOnly = Qt.binding(() => root.page === "admins")
            if (root.file === "AdminInfoView.qml")
                item.closeRequested.connect(root.closeRequested)
        }
    }
}
