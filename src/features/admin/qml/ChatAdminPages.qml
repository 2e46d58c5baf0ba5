import QtQuick
import Zelmor.Features.Common

// The administration pages of one chat, routed by the state's chat-info page name, as the chat info dialog
// hosts them; a name that is no administration page shows nothing here (the dialog shows its information
// page). A page's state starts anew each time it is entered.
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
        : page === "recent" ? "RecentActionsView.qml"
        : ""
    property alias current: loader.item

    implicitWidth: 420
    implicitHeight: 600

    function show() {
        if (root.chatId === "" || root.file === "")
            loader.source = ""
        else
            loader.setSource(root.file, {chatId: root.chatId})
    }
    onFileChanged: show()
    onChatIdChanged: show()
    Component.onCompleted: show()

    Loader {
        id: loader
        anchors.fill: parent
        onLoaded: {
            if (root.file === "MembersView.qml")
                item.adminsOnly = Qt.binding(() => root.page === "admins")
        }
    }
}
