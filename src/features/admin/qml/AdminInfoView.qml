import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// The administration's start page of a group or channel: its face and the entries to the pages. (The chat
// info dialog shows its own information page and opens the same pages.)
Item {
    id: root
    property string chatId: ""
    signal closeRequested()

    implicitWidth: 420
    implicitHeight: 560

    AdminChatModel {
        id: chat
        app: AppEnv.appState
        chatId: root.chatId
    }
    component Entry: HoverButton {
        id: entry
        property string label: ""
        width: parent ? parent.width : 0
        height: 46
        padding: 0
        implicitWidth: 100
        implicitHeight: 40
        radius: 10
        hoverColor: ViewEnv.tokens.hover
        Text {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            text: entry.label
            textFormat: Text.PlainText
            font: Style.ts(14)
            color: ViewEnv.tokens.text
        }
    }
    Item {
        id: header
        width: parent.width
        height: 96
        GradAvatar {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            diameter: 56
            gradient: chat.gradient
            initials: chat.initials
            photo: chat.photo
        }
        Text {
            x: 84
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x - 56
            text: chat.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Style.ts(17, 700)
            color: ViewEnv.tokens.text
        }
        HoverButton {
            objectName: "adminClose"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 10
            hoverColor: ViewEnv.tokens.hover
            onTapped: root.closeRequested()
            SvgIcon {
                path: "M18 6 6 18M6 6l12 12"
                size: 16
                strokeWidth: 2
                color: ViewEnv.tokens.dim
            }
        }
    }
    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: entries.implicitHeight + 16
        clip: true
        Column {
            id: entries
            x: 8
            width: parent.width - 16
            Entry {
                objectName: "entryMembers"
                label: chat.channel ? ViewEnv.tr("Подписчики", ViewEnv.localeRev) : ViewEnv.tr("Участники", ViewEnv.localeRev)
                onTapped: chat.setPage("members")
            }
            Entry {
                objectName: "entryAdmins"
                label: ViewEnv.tr("Администраторы", ViewEnv.localeRev)
                onTapped: chat.openAdmins()
            }
            Entry {
                objectName: "entryInvites"
                label: ViewEnv.tr("Пригласительные ссылки", ViewEnv.localeRev)
                onTapped: chat.openInviteLinks()
            }
            Entry {
                objectName: "entryPermissions"
                visible: chat.canManage && !chat.channel
                height: visible ? 46 : 0
                label: ViewEnv.tr("Разрешения", ViewEnv.localeRev)
                onTapped: chat.setPage("permissions")
            }
            Entry {
                objectName: "entryBanned"
                visible: chat.canManage
                height: visible ? 46 : 0
                label: ViewEnv.tr("Заблокированные", ViewEnv.localeRev)
                onTapped: chat.openBanned()
            }
            Entry {
                objectName: "entryRecent"
                visible: chat.canManage
                height: visible ? 46 : 0
                label: ViewEnv.tr("Недавние действия", ViewEnv.localeRev)
                onTapped: chat.openRecentActions()
            }
            Entry {
                objectName: "entryEditInfo"
                visible: chat.canManage
                height: visible ? 46 : 0
                label: ViewEnv.tr("Редактировать", ViewEnv.localeRev)
                onTapped: chat.setPage("editInfo")
            }
            Entry {
                objectName: "entrySettings"
                visible: chat.canManage
                height: visible ? 46 : 0
                label: ViewEnv.tr("Настройки", ViewEnv.localeRev)
                onTapped: chat.setPage("chatSettings")
            }
        }
    }
}
