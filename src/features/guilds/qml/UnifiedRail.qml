import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds

// The column at the far left: the drawer, the chats cell, the chat folders while no guild is open, one button
// per guild that is not archived, the add button and the folder settings.
GlassPanel {
    id: root
    readonly property var app: AppEnv.appState
    readonly property bool guildOpen: app ? app.guilds.activeGuildId !== "" : false
    readonly property bool folderButtons: app ? !guildOpen && app.folders.hasCustomFolders : false

    width: 74
    implicitHeight: 600 // the shell gives the height; the content never sizes the panel
    fill: ViewEnv.tokens.panel
    borderColor: ViewEnv.tokens.border
    radius: ViewEnv.tokens.rad
    clip: true

    GuildRailModel {
        id: rail
        app: root.app
    }
    Column {
        id: top
        y: 10
        width: parent.width
        spacing: 6
        HoverButton {
            objectName: "railDrawer"
            accessibleName: ViewEnv.tr("Меню", ViewEnv.localeRev)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44
            height: 44
            radius: 13
            hoverColor: ViewEnv.tokens.hover
            onTapped: if (root.app) root.app.nav.openDrawer()
            SvgIcon { path: "M4 6h16M4 12h16M4 18h16"; size: 20; strokeWidth: 2; color: ViewEnv.tokens.dim }
        }
        RailCell {
            id: chatsCell
            objectName: "railChats"
            accessibleName: ViewEnv.tr("Чаты", ViewEnv.localeRev)
            width: parent.width
            selected: !root.guildOpen
            accent: ViewEnv.tokens.accent
            badge: root.app ? root.app.folders.folderUnread("all") + 0 * root.app.chatsRev : 0
            onTapped: if (root.app) root.app.guilds.exitGuild()
            Rectangle {
                width: 44
                height: 44
                radius: 16
                color: chatsCell.selected ? ViewEnv.tokens.accentSoft : ViewEnv.tokens.cardBg
                SvgIcon {
                    anchors.centerIn: parent
                    path: "M21 12a8 8 0 0 1-11.6 7.1L4 20l1-4.6A8 8 0 1 1 21 12z"
                    size: 20
                    strokeWidth: 1.8
                    color: chatsCell.selected ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
                }
            }
        }
        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 24; height: 1; color: ViewEnv.tokens.border }
    }
    ListView {
        id: list
        objectName: "railGuilds"
        y: top.y + top.height + 6
        width: parent.width
        height: parent.height - y - (settingsButton.visible ? settingsButton.height + 16 : 10)
        clip: true
        spacing: 6
        model: rail
        header: Column {
            width: list.width
            visible: root.folderButtons
            height: visible ? implicitHeight + 6 : 0
            spacing: 6
            Repeater {
                model: root.folderButtons ? GuildLook.folderRows(root.app, root.app.chatsRev, ViewEnv.localeRev) : []
                FolderRailButton {
                    required property var modelData
                    anchors.horizontalCenter: parent.horizontalCenter
                    folder: modelData
                    onTapped: root.app.folders.setFolder(modelData.id)
                }
            }
            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 24; height: 1; color: ViewEnv.tokens.border }
        }
        delegate: RailCell {
            id: cell
            required property string guildId
            required property string name
            required property string iconUrl
            required property bool active
            required property int count
            accessibleName: name
            objectName: "rail_" + guildId
            width: list.width
            selected: active
            hasUnread: count > 0
            badge: count
            accent: ViewEnv.tokens.accent
            onTapped: if (root.app) root.app.guilds.openGuildLater(guildId)
            GradAvatar {
                diameter: 44
                photo: cell.iconUrl
                initials: GuildLook.initials(cell.name)
                gradient: GuildLook.gradient(cell.name)
            }
        }
        footer: Item {
            width: list.width
            height: 52
            HoverButton {
                objectName: "railAdd"
                accessibleName: ViewEnv.tr("Создать", ViewEnv.localeRev)
                anchors.centerIn: parent
                width: 44
                height: 44
                radius: 16
                hoverColor: ViewEnv.tokens.cardBg
                padding: 0
                onTapped: if (root.app) root.app.guilds.openCreate(false)
                Rectangle { anchors.fill: parent; radius: 16; color: "transparent"; border.width: 1.5; border.color: ViewEnv.tokens.borderHi }
                SvgIcon { anchors.centerIn: parent; path: "M12 5v14M5 12h14"; size: 20; strokeWidth: 2; color: ViewEnv.tokens.dim }
            }
        }
    }
    HoverButton {
        id: settingsButton
        objectName: "railFolderSettings"
        accessibleName: ViewEnv.tr("Папки", ViewEnv.localeRev)
        visible: root.folderButtons
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        width: 44
        height: 44
        radius: 13
        hoverColor: ViewEnv.tokens.hover
        onTapped: if (root.app) root.app.folders.openFolderSettings()
        SvgIcon { path: "M4 6h10M4 12h10M4 18h7M18 14v6M15 17h6"; size: 20; strokeWidth: 2; color: ViewEnv.tokens.dim }
    }
}
