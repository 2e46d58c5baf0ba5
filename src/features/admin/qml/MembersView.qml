import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// The members (or administrators) of a group or channel, with the per-member actions for who manages it:
// admin rights, a restriction and a ban. One action row open at a time.
Item {
    id: root
    property string chatId: ""
    property bool adminsOnly: false
    property string openMember: ""
    property alias memberCount: members.count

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
        filter: root.adminsOnly ? "admins" : "all"
    }
    BackHeader {
        id: header
        width: parent.width
        title: root.adminsOnly ? ViewEnv.tr("Администраторы", ViewEnv.localeRev)
            : chat.channel ? ViewEnv.tr("Подписчики", ViewEnv.localeRev) : ViewEnv.tr("Участники", ViewEnv.localeRev)
        onBack: chat.setPage("info")
    }
    ListView {
        id: list
        objectName: "memberList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: members
        reuseItems: true
        header: Column {
            width: list.width
            HoverButton {
                objectName: "addMembersRow"
                visible: !root.adminsOnly && chat.canInvite
                width: parent.width
                height: visible ? 52 : 0
                hoverColor: ViewEnv.tokens.hover
                padding: 0
                implicitWidth: 100
                implicitHeight: 40
                onTapped: chat.setPage("addMembers")
                Rectangle {
                    x: 14
                    y: 8
                    width: 36
                    height: 36
                    radius: 10
                    color: ViewEnv.tokens.accentSoft
                    SvgIcon {
                        anchors.centerIn: parent
                        path: "M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM19 8v6M22 11h-6"
                        size: 18
                        strokeWidth: 2
                        color: ViewEnv.tokens.accentText
                    }
                }
                Text {
                    x: 62
                    y: 17
                    text: chat.channel ? ViewEnv.tr("Добавить подписчиков", ViewEnv.localeRev)
                                       : ViewEnv.tr("Добавить участников", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(14, 600)
                    color: ViewEnv.tokens.accentText
                }
            }
            Text {
                objectName: "membersEmpty"
                visible: members.count === 0
                width: parent.width
                height: visible ? 60 : 0
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: ViewEnv.tr("Пусто", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13)
                color: ViewEnv.tokens.dim
            }
        }
        delegate: Column {
            id: tile
            required property string memberId
            required property string name
            required property string initials
            required property string gradient
            required property string photo
            required property string role
            required property string title
            required property bool restricted
            required property bool menuShown
            readonly property bool rowOpen: root.openMember === memberId && menuShown
            width: list.width

            Item {
                width: parent.width
                height: 56
                HoverButton {
                    objectName: "member_" + tile.memberId
                    anchors.fill: parent
                    padding: 0
                    implicitWidth: 100
                    implicitHeight: 40
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: AppEnv.appState.nav.openProfile(tile.name, tile.memberId)
                    GradAvatar {
                        x: 14
                        y: 9
                        diameter: 38
                        gradient: tile.gradient
                        initials: tile.initials
                        photo: tile.photo
                    }
                    Column {
                        x: 62
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x - 48
                        Row {
                            spacing: 6
                            width: parent.width
                            Text {
                                width: Math.min(implicitWidth, parent.width - chip.implicitWidth - 6)
                                text: tile.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: Style.ts(14, 500)
                                color: ViewEnv.tokens.text
                            }
                            RoleChip {
                                id: chip
                                role: tile.role
                                title: tile.title
                            }
                        }
                        Text {
                            visible: tile.restricted
                            text: ViewEnv.tr("Ограничен", ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            font: Style.ts(12)
                            color: "#FF8A8A"
                        }
                    }
                }
                HoverButton {
                    objectName: "memberMenu_" + tile.memberId
                    visible: tile.menuShown
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 30
                    height: 30
                    radius: 9
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: root.openMember = root.openMember === tile.memberId ? "" : tile.memberId
                    Text {
                        text: "⋯"
                        textFormat: Text.PlainText
                        font: Style.ts(18, 700)
                        color: ViewEnv.tokens.dim
                    }
                }
            }
            Row {
                objectName: "memberActions_" + tile.memberId
                visible: tile.rowOpen
                height: visible ? 46 : 0
                x: 14
                width: parent.width - 28
                spacing: 8
                PageButton {
                    objectName: "actionRights"
                    width: (parent.width - 16) / 3
                    height: 36
                    label: tile.role === "admin" ? ViewEnv.tr("Права", ViewEnv.localeRev)
                                                 : ViewEnv.tr("Сделать админом", ViewEnv.localeRev)
                    onTapped: { root.openMember = ""; chat.openMemberPage("adminEdit", tile.memberId) }
                }
                PageButton {
                    objectName: "actionRestrict"
                    width: (parent.width - 16) / 3
                    height: 36
                    label: ViewEnv.tr("Ограничить", ViewEnv.localeRev)
                    onTapped: { root.openMember = ""; chat.openMemberPage("restrict", tile.memberId) }
                }
                PageButton {
                    objectName: "actionBan"
                    width: (parent.width - 16) / 3
                    height: 36
                    look: "danger"
                    label: ViewEnv.tr("Бан", ViewEnv.localeRev)
                    onTapped: { root.openMember = ""; chat.ban(tile.memberId) }
                }
            }
        }
    }
}
