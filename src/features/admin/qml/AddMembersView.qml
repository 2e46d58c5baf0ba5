import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// Adds the chosen people to the chat and returns to the member list.
Item {
    id: root
    property string chatId: ""

    implicitWidth: 420
    implicitHeight: 560

    AdminChatModel {
        id: chat
        app: AppEnv.appState
        chatId: root.chatId
    }
    MemberListModel {
        id: members
        app: AppEnv.appState
        chatId: root.chatId
    }
    BackHeader {
        id: header
        width: parent.width
        title: chat.channel ? ViewEnv.tr("Добавить подписчиков", ViewEnv.localeRev)
                            : ViewEnv.tr("Добавить участников", ViewEnv.localeRev)
        onBack: chat.setPage("members")
    }
    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.implicitHeight + 32
        clip: true
        Column {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            UserMultiPicker {
                id: picker
                width: parent.width
                excludedIds: members.excludedFromPicker
            }
            PrimaryButton {
                objectName: "addButton"
                width: parent.width
                dimmed: chat.busy || picker.chosenIds.length === 0
                label: picker.chosenIds.length === 0 ? ViewEnv.tr("Добавить", ViewEnv.localeRev)
                    : ViewEnv.tr("Добавить", ViewEnv.localeRev) + " (" + picker.chosenIds.length + ")"
                onTapped: chat.addMembers(picker.chosenIds)
            }
        }
    }
}
