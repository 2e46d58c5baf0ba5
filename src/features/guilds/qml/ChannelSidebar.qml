import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds

// The channel column of the open guild: its name as the menu's header, the channels under their categories,
// and at the bottom the voice plate's place. Voice rows and the plate plug in through `voiceRow` and `plate`.
Item {
    id: root
    readonly property var app: AppEnv.appState
    property bool menuOpen: false
    // The contents of a voice channel's row (given `channelId`).
    property Component voiceRow: voiceRowDefault
    // The connected plate at the bottom, while a voice channel of this guild is joined.
    property Component plate: plateDefault

    ChannelListModel {
        id: channels
        app: root.app
    }
    Text {
        objectName: "sidebarLoading"
        visible: channels.loading
        anchors.centerIn: parent
        text: ViewEnv.tr("Загрузка…", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.ts(13)
        color: ViewEnv.tokens.dim
    }
    Item {
        id: header
        objectName: "guildHeader"
        visible: !channels.loading
        width: parent.width
        height: 48
        Text {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 56
            elide: Text.ElideRight
            text: channels.guildName
            textFormat: Text.PlainText
            font: Style.ts(15, 700)
            color: ViewEnv.tokens.text
        }
        SvgIcon {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            path: "M6 9l6 6 6-6"
            size: 16
            strokeWidth: 2
            color: ViewEnv.tokens.dim
            rotation: root.menuOpen ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: 160 } }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: ViewEnv.tokens.border }
        // Named by the guild's name it shows.
        ControlArea { anchors.fill: parent; expandable: true; expanded: root.menuOpen; onClicked: root.menuOpen = !root.menuOpen }
    }
    ListView {
        id: list
        objectName: "channelList"
        visible: !channels.loading
        y: header.height + 6
        width: parent.width
        height: parent.height - y - footer.height
        clip: true
        model: channels
        delegate: Loader {
            id: row
            required property int index
            required property string kind
            required property string rowId
            required property string name
            required property string channelKind
            required property bool collapsed
            required property string badge
            required property bool highlighted
            required property bool muted
            required property bool selected
            width: list.width
            sourceComponent: kind === "category" ? categoryRow
                           : (kind === "voice" && root.voiceRow ? root.voiceRow : channelRow)
        }
    }
    Component {
        id: voiceRowDefault
        Item {
            id: holder
            readonly property var row: parent
            height: voiceRow.height
            GuildVoiceChannelRow {
                id: voiceRow
                width: parent.width
                channelId: holder.row ? holder.row.rowId : ""
                channelName: holder.row ? holder.row.name : ""
                guildId: channels.guildId
                guildAccent: VoiceLook.guildAccentOf(AppEnv.appState, channels.guildId)
            }
        }
    }
    Component {
        id: plateDefault
        VoiceConnectedPlate { forGuild: channels.guildId }
    }
    Component {
        id: categoryRow
        Item {
            readonly property var row: parent
            objectName: "category_" + row.rowId
            height: 32
            SvgIcon {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                path: "M6 9l6 6 6-6"
                size: 12
                strokeWidth: 2
                color: ViewEnv.tokens.faint
                rotation: row.collapsed ? -90 : 0
                Behavior on rotation { NumberAnimation { duration: 140 } }
            }
            Text {
                x: 26
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 60
                elide: Text.ElideRight
                text: row.name.toUpperCase()
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.Bold
                font.letterSpacing: 0.9
                color: ViewEnv.tokens.faint
            }
            ControlArea { anchors.fill: parent; expandable: true; expanded: !row.collapsed; onClicked: channels.activate(row.index) }
            HoverButton {
                objectName: "addChannel"
                accessibleName: ViewEnv.tr("Создать канал", ViewEnv.localeRev)
                visible: channels.mayManage
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                radius: 8
                hoverColor: ViewEnv.tokens.hover
                onTapped: GuildLook.createChannelRequested(channels.guildId, row.rowId)
                SvgIcon { path: "M12 5v14M5 12h14"; size: 14; strokeWidth: 2; color: ViewEnv.tokens.dim }
            }
        }
    }
    Component {
        id: channelRow
        HoverButton {
            readonly property var row: parent
            objectName: "channel_" + row.rowId
            height: 35
            radius: 10
            hoverColor: ViewEnv.tokens.hover
            padding: 0
            onTapped: channels.activate(row.index)
            onSecondaryTapped: if (channels.mayManage) GuildLook.deleteChannelRequested(channels.guildId, row.rowId, row.name)
            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                anchors.bottomMargin: 1
                radius: 10
                color: row.selected ? ViewEnv.tokens.hover : "transparent"
                SvgIcon {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    path: row.channelKind === "guild_voice" ? "M11 5 6 9H3v6h3l5 4V5zM15.5 8.5a5 5 0 0 1 0 7"
                        : row.channelKind === "guild_news" ? "M3 11v3l12 5V6L3 11zM15 9h3a3 3 0 0 1 0 6h-3"
                        : "M5 9h14M5 15h14M10 3 8 21M16 3l-2 18"
                    size: 16
                    strokeWidth: 1.8
                    color: ViewEnv.tokens.dim
                }
                Text {
                    x: 34
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 34 - (badgeBox.visible ? badgeBox.width + 16 : 10)
                    elide: Text.ElideRight
                    text: row.name
                    textFormat: Text.PlainText
                    font: Style.ts(14, row.selected || row.highlighted ? 600 : 400)
                    color: row.selected || row.highlighted ? ViewEnv.tokens.text
                                                           : (row.muted ? ViewEnv.tokens.faint : ViewEnv.tokens.dim)
                }
                Rectangle {
                    id: badgeBox
                    objectName: "channelBadge"
                    visible: row.badge !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    height: 18
                    width: Math.max(18, badgeText.implicitWidth + 10)
                    radius: 9
                    color: ViewEnv.tokens.accent
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: row.badge
                        textFormat: Text.PlainText
                        font: Style.ts(11, 700)
                        color: "white"
                    }
                }
            }
        }
    }
    Loader {
        id: footer
        objectName: "voicePlateSlot"
        anchors.bottom: parent.bottom
        width: parent.width
        height: item ? item.implicitHeight : 0
        sourceComponent: root.plate
    }
    GuildMenu {
        anchors.fill: parent
        visible: root.menuOpen && !channels.loading
        guildId: channels.guildId
        guildName: channels.guildName
        onClosed: root.menuOpen = false
    }
}
