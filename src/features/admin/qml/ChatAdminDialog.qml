import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// The administration pages of a chat in a dialog of their own, opened from the chat menu while the
// state's dialog name is "chatAdmin".
Rectangle {
    id: root
    readonly property var app: AppEnv.appState
    readonly property bool shown: app !== null && app.nav.modal === "chatAdmin"

    visible: shown
    color: ViewEnv.tokens.scrim

    MouseArea { anchors.fill: parent; onClicked: root.app.nav.closeModal() }
    Rectangle {
        objectName: "chatAdminCard"
        anchors.centerIn: parent
        width: Math.min(440, root.width - 32)
        height: Math.min(640, root.height - 48)
        radius: 18
        color: ViewEnv.tokens.panel
        clip: true
        MouseArea { anchors.fill: parent } // taps inside stay inside
        Loader {
            anchors.fill: parent
            active: root.shown
            sourceComponent: ChatAdminPages {
                chatId: root.app ? root.app.admin.chatInfoChatId : ""
                onCloseRequested: root.app.nav.closeModal()
            }
        }
    }
}
