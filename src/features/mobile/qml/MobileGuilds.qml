import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds
import Zelmor.Features.Mobile

// The servers tab: the rail of the user's guilds beside the active guild's channels. A text or news channel
// opens through the guild state (the shell then brings the chat to the front) and is reported by
// `channelOpened`.
Item {
    id: root
    property real topInset: 0
    property real bottomInset: 0
    signal channelOpened(string channelId)

    readonly property var app: AppEnv.appState

    GuildRailModel {
        id: rail
        app: root.app
    }
    MobileGuildsChannelModel {
        id: channelModel
        app: root.app
    }
    GuildIconPick {
        id: iconPick
        app: root.app
    }
    Connections {
        target: channelModel
        function onInviteRequested(guildId, guildName, guildTag) { GuildLook.inviteRequested(guildId, guildName, guildTag) }
        function onIconRequested(guildId) { iconDialog.open() }
        function onCreateChannelRequested(guildId) { GuildLook.createChannelRequested(guildId, "") }
        function onCreateCategoryRequested(guildId) { GuildLook.createCategoryRequested(guildId) }
    }

    Column {
        objectName: "guildsEmpty"
        visible: !channelModel.anyGuild
        y: root.topInset + (root.height - root.topInset - height) / 2
        width: parent.width
        spacing: 14
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: ViewEnv.tr("У вас пока нет серверов", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.mts(15, 600)
            color: ViewEnv.tokens.text
        }
        PressScale {
            objectName: "guildsCreate"
            anchors.horizontalCenter: parent.horizontalCenter
            width: createLabel.implicitWidth + 36
            height: 42
            onTapped: root.app.guilds.openCreate(false)
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: ViewEnv.tokens.accent
                Text {
                    id: createLabel
                    anchors.centerIn: parent
                    text: ViewEnv.tr("Создать сервер", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.mts(15, 700)
                    color: "white"
                }
            }
        }
        Text {
            objectName: "guildsJoin"
            anchors.horizontalCenter: parent.horizontalCenter
            text: ViewEnv.tr("Войти по приглашению", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.mts(14, 600)
            color: ViewEnv.tokens.accentText
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: root.app.guilds.openCreate(true)
            }
        }
    }

    Item {
        visible: channelModel.anyGuild
        anchors.fill: parent
        ListView {
            id: railList
            objectName: "guildsRail"
            width: 60
            height: parent.height
            topMargin: root.topInset + 10
            bottomMargin: root.bottomInset
            clip: true
            model: rail
            delegate: Item {
                id: cell
                required property string guildId
                required property string name
                required property string iconUrl
                required property bool active
                required property int unread
                required property int mentions
                width: railList.width
                height: 52
                MobileGuildsIcon {
                    anchors.fill: parent
                    guildId: cell.guildId
                    name: cell.name
                    iconUrl: cell.iconUrl
                    active: cell.active
                    unread: cell.unread
                    mentions: cell.mentions
                    onTapped: channelModel.showGuild(cell.guildId)
                }
            }
            footer: Item {
                width: railList.width
                height: 52
                TapFill {
                    objectName: "guildsRailCreate"
                    accessibleName: ViewEnv.tr("Создать", ViewEnv.localeRev)
                    anchors.centerIn: parent
                    width: 44
                    height: 44
                    radius: 15
                    pressedColor: MobileTokens.mHover(ViewEnv.tokens)
                    onTapped: root.app.guilds.openCreate(false)
                    Rectangle {
                        width: 44
                        height: 44
                        radius: 15
                        color: "transparent"
                        border.width: 1.5
                        border.color: ViewEnv.tokens.borderHi
                        SvgIcon {
                            anchors.centerIn: parent
                            path: "M12 5v14M5 12h14"
                            size: 20
                            strokeWidth: 2
                            color: ViewEnv.tokens.dim
                        }
                    }
                }
            }
        }
        Rectangle {
            x: 60
            width: 1
            height: parent.height
            color: ViewEnv.tokens.border
        }
        MobileGuildsChannels {
            x: 61
            width: parent.width - 61
            height: parent.height
            channels: channelModel
            topInset: root.topInset
            bottomInset: root.bottomInset
            onChannelOpened: id => root.channelOpened(id)
        }
    }
    FileDialog {
        id: iconDialog
        fileMode: FileDialog.OpenFile
        nameFilters: ["JPG, PNG (*.jpg *.jpeg *.png *.webp)"]
        onAccepted: iconPick.pick(channelModel.guildId, selectedFile)
    }
}
