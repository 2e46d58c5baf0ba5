import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds
import Zelmor.Features.Calls

// The joined voice room over the chat area: a header with the room's name and member count, the members'
// tiles (or the shared screen above a strip of tiles) and the control bar.
Rectangle {
    id: root
    readonly property var app: AppEnv.appState
    readonly property var voice: VoiceLook.voiceOf(app)
    readonly property bool shown: voice !== null && voice.voiceChannelId !== "" && voice.stageOpen
    property var members: []
    property string channelName: ""
    property string guildAccent: ""
    readonly property color accent: VoiceLook.accent(guildAccent, ViewEnv.tokens.accent)
    // The joined room: its screen shares are shown, and one it reports before the voice state counts too.
    readonly property var room: voice ? voice.room : null
    property string roomSharer: ""
    readonly property var share: VoiceLook.sharer(members, roomSharer)

    objectName: "voiceStage"
    visible: shown
    color: ViewEnv.tokens.panelChat
    Connections {
        target: root.voice
        function onChanged() { root.refresh() }
    }
    Connections {
        target: root.room
        ignoreUnknownSignals: true
        function onChanged() { root.roomSharer = VoiceLook.roomSharer(root.room) }
    }
    onRoomChanged: roomSharer = VoiceLook.roomSharer(room)
    Component.onCompleted: refresh()
    function refresh() {
        members = voice ? voice.members(voice.voiceChannelId) : []
        channelName = voice ? VoiceLook.channelName(app, voice.voiceChannelId) : ""
        guildAccent = voice ? VoiceLook.guildAccentOf(app, voice.voiceGuildId) : ""
    }

    component StageButton: HoverButton {
        id: button
        property string icon
        property string look: "plain" // "off", "act" or "plain"
        property color accent
        width: 46
        height: 46
        radius: 17
        padding: 0
        Rectangle {
            anchors.fill: parent
            radius: 17
            color: button.look === "off" ? Qt.rgba(0.898, 0.282, 0.302, 0.16)
                 : (button.look === "act" ? VoiceLook.accentSoft(button.accent, true) : ViewEnv.tokens.hover)
        }
        SvgIcon {
            anchors.centerIn: parent
            path: button.icon
            size: 18
            strokeWidth: 2
            color: button.look === "off" ? "#E5484D" : (button.look === "act" ? button.accent : ViewEnv.tokens.dim)
        }
    }
    component Tile: Rectangle {
        id: tile
        required property var member
        property color accent
        radius: 16
        color: ViewEnv.tokens.cardBg
        border.width: 1
        border.color: ViewEnv.tokens.border
        objectName: "voiceTile_" + member.userId
        Column {
            anchors.centerIn: parent
            spacing: 7
            GradAvatar {
                anchors.horizontalCenter: parent.horizontalCenter
                diameter: 42
                initialsSize: 13
                photo: tile.member.avatarUrl
                initials: GuildLook.initials(tile.member.name || "?")
                gradient: GuildLook.gradient(tile.member.name || "?")
            }
            Text {
                objectName: "tileName"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, tile.width - 16)
                elide: Text.ElideRight
                text: tile.member.me ? ViewEnv.tr("Вы", ViewEnv.localeRev) : tile.member.name
                textFormat: Text.PlainText
                font: Style.ts(12, 600)
                color: tile.member.muted ? ViewEnv.tokens.dim : ViewEnv.tokens.text
            }
        }
        SvgIcon {
            objectName: "tileMuted"
            visible: tile.member.muted
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 9
            path: "M2 2l20 20M9 9v3a3 3 0 0 0 5.1 2.1M15 9.3V5a3 3 0 0 0-5.9-.6M19 11a7 7 0 0 1-1.2 3.9M5 11a7 7 0 0 0 11.9 5M12 18v3"
            size: 14
            strokeWidth: 2
            color: "#E5484D"
        }
        Rectangle {
            objectName: "tileScreen"
            visible: tile.member.streaming
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 9
            width: screenText.implicitWidth + 10
            height: 18
            radius: 4
            color: VoiceLook.accentSoft(tile.accent, true)
            Text {
                id: screenText
                anchors.centerIn: parent
                text: ViewEnv.tr("Экран", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(10, 700)
                color: tile.accent
            }
        }
    }

    InputSink { modal: false }
    Item {
        id: header
        width: parent.width
        height: 48
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SvgIcon {
                anchors.verticalCenter: parent.verticalCenter
                path: "M11 5 6 9H3v6h3l5 4V5zM15.5 8.5a5 5 0 0 1 0 7"
                size: 16
                strokeWidth: 1.8
                color: ViewEnv.tokens.dim
            }
            Text {
                text: root.channelName
                textFormat: Text.PlainText
                font: Style.ts(15, 700)
                color: ViewEnv.tokens.text
            }
            Text {
                objectName: "stageCount"
                anchors.verticalCenter: parent.verticalCenter
                text: root.members.length + " " + ViewEnv.tr("участн.", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(12.5)
                color: ViewEnv.tokens.dim
            }
        }
        HoverButton {
            objectName: "stageClose"
            accessibleName: ViewEnv.tr("Свернуть", ViewEnv.localeRev)
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 10
            hoverColor: ViewEnv.tokens.hover
            onTapped: root.voice.closeStage()
            SvgIcon { path: "M4 14h6v6M20 10h-6V4M14 10l7-7M3 21l7-7"; size: 16; strokeWidth: 2; color: ViewEnv.tokens.dim }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: ViewEnv.tokens.border }
    }
    Item {
        id: body
        x: 16
        y: header.height + 12
        width: parent.width - 32
        height: parent.height - y - bar.height - 20
        GridView {
            id: grid
            objectName: "stageGrid"
            visible: root.share.userId === undefined
            anchors.fill: parent
            readonly property int columns: VoiceLook.tileColumns(root.members.length)
            cellWidth: width / columns
            cellHeight: (cellWidth - 10) / 1.4 + 10
            clip: true
            model: root.members
            delegate: Item {
                required property var modelData
                width: grid.cellWidth
                height: grid.cellHeight
                Tile { member: modelData; accent: root.accent; width: parent.width - 10; height: parent.height - 10 }
            }
        }
        Item {
            objectName: "stageShare"
            visible: root.share.userId !== undefined
            anchors.fill: parent
            Rectangle {
                objectName: "stageHero"
                width: parent.width
                height: parent.height - 128
                radius: 18
                color: ViewEnv.tokens.cardBg
                clip: true
                SvgIcon {
                    anchors.centerIn: parent
                    visible: !heroVideo.hasFrame
                    path: "M3 4h18v12H3zM8 20h8M12 16v4"
                    size: 48
                    strokeWidth: 1.6
                    color: ViewEnv.tokens.faint
                }
                Rectangle {
                    anchors.fill: parent
                    visible: heroVideo.hasFrame
                    color: "#0C0C10"
                }
                // The sharer's screen, fitted whole; the sharer sees their own capture.
                CallVideoItem {
                    id: heroVideo
                    objectName: "stageShareVideo"
                    anchors.fill: parent
                    room: root.room
                    identity: root.share.userId || ""
                    screen: true
                    active: root.shown && root.share.userId !== undefined
                    cover: false
                    mirror: false
                }
                Rectangle {
                    x: 12
                    y: 12
                    width: liveText.implicitWidth + 12
                    height: 20
                    radius: 6
                    color: root.accent
                    Text {
                        id: liveText
                        anchors.centerIn: parent
                        text: "LIVE"
                        textFormat: Text.PlainText
                        font: Style.ts(10.5, 800, 0.6)
                        color: "white"
                    }
                }
                Rectangle {
                    x: 12
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 12
                    width: captionText.implicitWidth + 16
                    height: 24
                    radius: 8
                    color: Qt.rgba(0, 0, 0, 0.5)
                    Text {
                        id: captionText
                        anchors.centerIn: parent
                        text: (root.share.name || "") + " · " + ViewEnv.tr("демонстрация экрана", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font: Style.ts(12, 600)
                        color: "white"
                    }
                }
            }
            Row {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 118
                spacing: 10
                Repeater {
                    model: root.members
                    Tile {
                        required property var modelData
                        member: modelData
                        accent: root.accent
                        width: (parent.width - 10 * (root.members.length - 1)) / Math.max(1, root.members.length)
                        height: 118
                    }
                }
            }
        }
    }
    Rectangle {
        id: bar
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        width: barRow.width + 16
        height: 62
        radius: 24
        color: ViewEnv.tokens.cardBg
        scale: Math.min(1, (root.width - 16) / width)
        Row {
            id: barRow
            anchors.centerIn: parent
            spacing: 7
            StageButton {
                objectName: "stageMute"
                accessibleName: root.voice && root.voice.voiceMuted ? ViewEnv.tr("Включить микрофон", ViewEnv.localeRev)
                                                                    : ViewEnv.tr("Выключить микрофон", ViewEnv.localeRev)
                icon: root.voice && root.voice.voiceMuted ? "M2 2l20 20M9 9v3a3 3 0 0 0 5.1 2.1M15 9.3V5a3 3 0 0 0-5.9-.6M19 11a7 7 0 0 1-1.2 3.9M5 11a7 7 0 0 0 11.9 5M12 18v3"
                                                          : "M12 2a3 3 0 0 0-3 3v6a3 3 0 0 0 6 0V5a3 3 0 0 0-3-3zM19 11a7 7 0 0 1-14 0M12 18v3"
                look: root.voice && root.voice.voiceMuted ? "off" : "plain"
                onTapped: root.voice.mute()
            }
            StageButton {
                objectName: "stageDeafen"
                accessibleName: root.voice && root.voice.voiceDeafened ? ViewEnv.tr("Включить звук", ViewEnv.localeRev)
                                                                       : ViewEnv.tr("Без звука", ViewEnv.localeRev)
                icon: root.voice && root.voice.voiceDeafened ? "M2 2l20 20M3 14v-2a9 9 0 0 1 14.5-7.1M21 12v2M3 14h3v6H3zM18 14h3v6h-3z"
                                                             : "M3 14v-2a9 9 0 0 1 18 0v2M3 14h3v6H3zM18 14h3v6h-3z"
                look: root.voice && root.voice.voiceDeafened ? "off" : "plain"
                onTapped: root.voice.deafen()
            }
            StageButton {
                objectName: "stageScreen"
                accessibleName: ViewEnv.tr("Демонстрация экрана", ViewEnv.localeRev)
                accent: root.accent
                icon: "M3 4h18v12H3zM8 20h8M12 16v4M12 13V7M9 10l3-3 3 3"
                look: root.voice && root.voice.voiceStreaming ? "act" : "plain"
                onTapped: root.voice.screen()
            }
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 1; height: 30; color: ViewEnv.tokens.border }
            StageButton {
                objectName: "stageLeave"
                accessibleName: ViewEnv.tr("Отключиться", ViewEnv.localeRev)
                width: 58
                icon: "M3 15c5-4 13-4 18 0l-2 3-4-1v-3a10 10 0 0 0-6 0v3l-4 1z"
                look: "off"
                onTapped: root.voice.leave()
            }
        }
    }
}
