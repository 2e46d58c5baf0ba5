import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds

// The open guild's drop-down menu over the channel column; what it offers follows the user's rights.
Item {
    id: root
    readonly property var app: AppEnv.appState
    property string guildId: ""
    property string guildName: ""
    readonly property var menu: visible ? GuildLook.guildMenu(app, guildId, app ? app.guilds.rev : 0) : ({})
    signal closed()

    function run(action) {
        root.closed()
        action()
    }

    // The scrim beside the menu: a click there closes it, as Escape does; no control of its own.
    MouseArea { anchors.fill: parent; property bool accessibleControl: false; onClicked: root.closed() }
    GlassPanel {
        x: 10
        y: 52
        width: parent.width - 20
        height: items.implicitHeight + 12
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.border
        radius: 16
        MouseArea { anchors.fill: parent }
        Column {
            id: items
            x: 6
            y: 6
            width: parent.width - 12
            MenuRow {
                objectName: "menuInvite"
                text: ViewEnv.tr("Пригласить", ViewEnv.localeRev)
                color: ViewEnv.tokens.accentText
                onTapped: { const tag = root.menu.tag || ""; root.run(() => GuildLook.inviteRequested(root.guildId, root.guildName, tag)) }
            }
            MenuRow {
                objectName: "menuSettings"
                visible: root.menu.settings === true
                text: ViewEnv.tr("Настройки сервера", ViewEnv.localeRev)
                onTapped: root.run(() => root.app.guilds.openSettings(root.guildId))
            }
            MenuRow {
                objectName: "menuCreateChannel"
                visible: root.menu.createItems === true
                text: ViewEnv.tr("Создать канал", ViewEnv.localeRev)
                onTapped: root.run(() => GuildLook.createChannelRequested(root.guildId, ""))
            }
            MenuRow {
                objectName: "menuCreateCategory"
                visible: root.menu.createItems === true
                text: ViewEnv.tr("Создать категорию", ViewEnv.localeRev)
                onTapped: root.run(() => GuildLook.createCategoryRequested(root.guildId))
            }
            Rectangle {
                visible: root.menu.createItems === true
                width: parent.width
                height: 1
                color: ViewEnv.tokens.border
            }
            MenuRow {
                objectName: root.menu.deleteGuild === true ? "menuDelete" : "menuLeave"
                text: root.menu.deleteGuild === true ? ViewEnv.tr("Удалить сервер", ViewEnv.localeRev)
                                                     : ViewEnv.tr("Покинуть сервер", ViewEnv.localeRev)
                color: "#E5484D"
                onTapped: root.run(() => root.menu.deleteGuild === true ? root.app.guilds.deleteGuildLater(root.guildId)
                                                                      : root.app.guilds.leaveGuildLater(root.guildId))
            }
            MenuRow {
                objectName: "menuArchive"
                text: ViewEnv.tr("Архивировать сервер", ViewEnv.localeRev)
                onTapped: root.run(() => root.app.guilds.archiveGuild(root.guildId))
            }
        }
    }
}
