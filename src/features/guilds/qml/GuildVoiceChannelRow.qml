import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds

// A voice channel in a channel list: a plain row while the room is empty, a card with the members' faces and
// a join pill while someone is in it.
Item {
    id: root
    property string channelId
    property string channelName
    property string guildId
    property string guildAccent: ""
    property bool compact: true
    readonly property var voice: VoiceLook.voiceOf(AppEnv.appState)
    property var members: []
    readonly property bool here: voice !== null && voice.voiceChannelId === channelId
    readonly property color accent: VoiceLook.accent(guildAccent, ViewEnv.tokens.accent)
    readonly property bool mayDelete: guildId !== "" && AppEnv.appState !== null && AppEnv.appState.guilds.canManage(guildId)

    objectName: "voiceRow_" + channelId
    height: members.length === 0 ? (compact ? 34 : 46) + 1 : card.height + 6
    Component.onCompleted: members = voice ? voice.members(channelId) : []
    onChannelIdChanged: members = voice ? voice.members(channelId) : []
    Connections {
        target: root.voice
        function onChanged() { root.members = root.voice.members(root.channelId) }
    }

    HoverButton {
        objectName: "voiceJoin_" + root.channelId
        visible: root.members.length === 0
        x: root.compact ? 6 : 8
        width: parent.width - 2 * x
        height: root.compact ? 34 : 46
        radius: root.compact ? 10 : 12
        hoverColor: ViewEnv.tokens.hover
        padding: 0
        onTapped: root.voice.join(root.guildId, root.channelId)
        onSecondaryTapped: if (root.mayDelete) GuildLook.deleteChannelRequested(root.guildId, root.channelId, root.channelName)
        SvgIcon {
            x: root.compact ? 8 : 14
            anchors.verticalCenter: parent.verticalCenter
            path: "M11 5 6 9H3v6h3l5 4V5zM15.5 8.5a5 5 0 0 1 0 7"
            size: root.compact ? 15 : 17
            strokeWidth: 1.8
            color: ViewEnv.tokens.dim
        }
        Text {
            x: (root.compact ? 8 : 14) + (root.compact ? 15 : 17) + (root.compact ? 8 : 10)
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x - 8
            elide: Text.ElideRight
            text: root.channelName
            textFormat: Text.PlainText
            font: Style.ts(root.compact ? 14 : 15)
            color: ViewEnv.tokens.dim
        }
    }
    Rectangle {
        id: card
        objectName: "voiceCard_" + root.channelId
        visible: root.members.length > 0
        x: 6
        width: parent.width - 12
        height: 72
        radius: 14
        color: ViewEnv.tokens.cardBg
        border.width: root.here ? 1.5 : 0
        border.color: root.accent
        // The card's right click deletes the channel, as a text channel's row does; the card's own button joins.
        MouseArea {
            anchors.fill: parent
            property bool accessibleControl: false
            acceptedButtons: Qt.RightButton
            onPressAndHold: if (root.mayDelete) GuildLook.deleteChannelRequested(root.guildId, root.channelId, root.channelName)
            onClicked: if (root.mayDelete) GuildLook.deleteChannelRequested(root.guildId, root.channelId, root.channelName)
        }
        Row {
            x: 10
            y: 8
            width: parent.width - 20
            spacing: 6
            SvgIcon {
                anchors.verticalCenter: parent.verticalCenter
                path: "M11 5 6 9H3v6h3l5 4V5zM15.5 8.5a5 5 0 0 1 0 7"
                size: 15
                strokeWidth: 1.8
                color: ViewEnv.tokens.dim
            }
            Text {
                width: parent.width - 21 - countText.width - 12 - 12
                elide: Text.ElideRight
                text: root.channelName
                textFormat: Text.PlainText
                font: Style.ts(14, 600)
                color: ViewEnv.tokens.text
            }
            Text {
                id: countText
                objectName: "voiceCount"
                text: root.members.length
                textFormat: Text.PlainText
                font: Style.ts(12, 600)
                color: ViewEnv.tokens.dim
            }
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 6; height: 6; radius: 3; color: root.accent }
        }
        Item {
            x: 10
            y: 36
            width: parent.width - 20
            height: 26
            Repeater {
                model: root.members.slice(0, 5)
                Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "voiceFace_" + modelData.userId
                    x: 19 * index
                    z: index
                    width: 26
                    height: 26
                    radius: 13
                    color: ViewEnv.tokens.cardBg
                    border.width: modelData.muted ? 0 : 1
                    border.color: root.accent
                    GradAvatar {
                        anchors.centerIn: parent
                        diameter: 22
                        initialsSize: 9
                        photo: modelData.avatarUrl
                        initials: GuildLook.initials(modelData.name || "?")
                        gradient: GuildLook.gradient(modelData.name || "?")
                    }
                }
            }
            HoverButton {
                objectName: "voicePill_" + root.channelId
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: pillText.implicitWidth + 20
                height: 24
                radius: 9
                padding: 0
                onTapped: root.voice.join(root.guildId, root.channelId)
                Rectangle { anchors.fill: parent; radius: 9; color: VoiceLook.accentSoft(root.accent, ViewEnv.dark) }
                Text {
                    id: pillText
                    anchors.centerIn: parent
                    text: root.here ? ViewEnv.tr("Вы здесь", ViewEnv.localeRev) : ViewEnv.tr("Войти", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(12, 700)
                    color: VoiceLook.accentText(root.accent, ViewEnv.dark)
                }
            }
        }
    }
}
