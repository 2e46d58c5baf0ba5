import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// The chat's default permissions of ordinary members. Filled once from the loaded admin state (a mask of 0
// stays 0); nothing can be saved before the real values loaded.
Item {
    id: root
    property string chatId: ""
    property real perms: -1

    implicitWidth: 420
    implicitHeight: 560

    AdminChatModel {
        id: chat
        app: AppEnv.appState
        chatId: root.chatId
        onChanged: if (root.perms < 0) root.perms = startingPermissions()
    }
    Component.onCompleted: perms = chat.startingPermissions()

    BackHeader {
        id: header
        width: parent.width
        title: ViewEnv.tr("Разрешения", ViewEnv.localeRev)
        onBack: chat.setPage("info")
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
            spacing: 4
            Text {
                text: ViewEnv.tr("Что разрешено участникам", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(12.5)
                color: ViewEnv.tokens.dim
            }
            Repeater {
                model: chat.permissionRows
                delegate: ModToggleRow {
                    required property var modelData
                    objectName: "perm_" + modelData.bit
                    width: body.width
                    label: ViewEnv.tr(modelData.title, ViewEnv.localeRev)
                    value: chat.hasBit(root.perms, modelData.bit)
                    onChanged: on => { if (root.perms >= 0) root.perms = chat.toggleBit(root.perms, modelData.bit, on) }
                }
            }
            Item { width: 1; height: 10 }
            PrimaryButton {
                objectName: "savePermissions"
                width: parent.width
                dimmed: root.perms < 0
                label: ViewEnv.tr("Сохранить", ViewEnv.localeRev)
                onTapped: {
                    if (root.perms < 0)
                        return
                    chat.saveDefaultPermissions(root.perms)
                    chat.setPage("info")
                }
            }
        }
    }
}
