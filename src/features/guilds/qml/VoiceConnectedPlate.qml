import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds
import Zelmor.Features.Calls

// While a voice channel is joined: the room's name, who talks, and mute, deafen, screen and leave.
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property var voice: VoiceLook.voiceOf(app)
    readonly property bool joined: voice !== null && voice.voiceChannelId !== ""
    property string guildAccent: ""
    readonly property color accent: VoiceLook.accent(guildAccent, ViewEnv.tokens.accent)
    readonly property color accentText: VoiceLook.accentText(accent, ViewEnv.dark)
    property string channelName: ""

    // Set: shown only while the joined channel is of this guild.
    property string forGuild: ""

    objectName: "voicePlate"
    visible: joined && (forGuild === "" || voice.voiceGuildId === forGuild)
    implicitHeight: visible ? box.height + 12 : 0
    Connections {
        target: root.voice
        function onChanged() { root.refresh() }
    }
    Component.onCompleted: refresh()
    function refresh() {
        channelName = voice ? VoiceLook.channelName(app, voice.voiceChannelId) : ""
        guildAccent = voice ? VoiceLook.guildAccentOf(app, voice.voiceGuildId) : ""
    }

    component PlateButton: HoverButton {
        id: button
        property string icon
        property string look: "plain" // "off", "on" or "plain"
        property color accent
        property color accentText
        width: 32
        height: 32
        radius: 10
        padding: 0
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: button.look === "on" ? VoiceLook.accentSoft(button.accent, ViewEnv.dark) : ViewEnv.tokens.hover
        }
        SvgIcon {
            anchors.centerIn: parent
            path: button.icon
            size: 15
            strokeWidth: 2
            color: button.look === "off" ? "#E5484D" : (button.look === "on" ? button.accentText : ViewEnv.tokens.dim)
        }
    }

    Rectangle {
        id: box
        x: 6
        y: 6
        width: parent.width - 12
        height: upper.height + controls.height + 26
        radius: 16
        color: ViewEnv.tokens.cardBg
        Column {
            id: upper
            objectName: "plateReturn"
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 3
            Row {
                width: parent.width
                spacing: 6
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 7; height: 7; radius: 3.5; color: root.accent }
                Text {
                    objectName: "plateStatus"
                    width: parent.width - 13 - backText.width - 6
                    elide: Text.ElideRight
                    text: root.voice ? root.voice.voiceStatus : ""
                    textFormat: Text.PlainText
                    font: Style.ts(13, 600)
                    color: root.accentText
                }
                Text {
                    id: backText
                    text: ViewEnv.tr("Вернуться", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(12)
                    color: ViewEnv.tokens.dim
                }
            }
            Text {
                width: parent.width
                elide: Text.ElideRight
                text: root.channelName
                textFormat: Text.PlainText
                font: Style.ts(12.5)
                color: ViewEnv.tokens.dim
            }
            Row {
                visible: root.voice !== null && root.voice.speakingName !== ""
                spacing: 6
                Equalizer {
                    anchors.verticalCenter: parent.verticalCenter
                    color: root.accent
                    active: parent.visible
                    barHeight: 10
                }
                Text {
                    objectName: "plateSpeaking"
                    text: ViewEnv.tr("Говорит", ViewEnv.localeRev) + ": " + (root.voice ? root.voice.speakingName : "")
                    textFormat: Text.PlainText
                    font: Style.ts(12)
                    color: ViewEnv.tokens.dim
                }
            }
        }
        // Over the channel's lines: a click there, or Enter on it, brings the stage back.
        ControlArea {
            x: upper.x
            y: upper.y
            width: upper.width
            height: upper.height
            accessibleName: ViewEnv.tr("Вернуться", ViewEnv.localeRev)
            onClicked: root.voice.openStage()
        }
        Row {
            id: controls
            x: 12
            y: upper.y + upper.height + 10
            width: parent.width - 24
            spacing: 6
            PlateButton {
                objectName: "plateMute"
                accessibleName: root.voice && root.voice.voiceMuted ? ViewEnv.tr("Включить микрофон", ViewEnv.localeRev)
                                                                    : ViewEnv.tr("Выключить микрофон", ViewEnv.localeRev)
                icon: root.voice && root.voice.voiceMuted ? "M2 2l20 20M9 9v3a3 3 0 0 0 5.1 2.1M15 9.3V5a3 3 0 0 0-5.9-.6M19 11a7 7 0 0 1-1.2 3.9M5 11a7 7 0 0 0 11.9 5M12 18v3"
                                                          : "M12 2a3 3 0 0 0-3 3v6a3 3 0 0 0 6 0V5a3 3 0 0 0-3-3zM19 11a7 7 0 0 1-14 0M12 18v3"
                look: root.voice && root.voice.voiceMuted ? "off" : "plain"
                onTapped: root.voice.mute()
            }
            PlateButton {
                objectName: "plateDeafen"
                accessibleName: root.voice && root.voice.voiceDeafened ? ViewEnv.tr("Включить звук", ViewEnv.localeRev)
                                                                       : ViewEnv.tr("Без звука", ViewEnv.localeRev)
                icon: root.voice && root.voice.voiceDeafened ? "M2 2l20 20M3 14v-2a9 9 0 0 1 14.5-7.1M21 12v2M3 14h3v6H3zM18 14h3v6h-3z"
                                                             : "M3 14v-2a9 9 0 0 1 18 0v2M3 14h3v6H3zM18 14h3v6h-3z"
                look: root.voice && root.voice.voiceDeafened ? "off" : "plain"
                onTapped: root.voice.deafen()
            }
            PlateButton {
                objectName: "plateScreen"
                accessibleName: ViewEnv.tr("Демонстрация экрана", ViewEnv.localeRev)
                accent: root.accent
                accentText: root.accentText
                icon: "M3 4h18v12H3zM8 20h8M12 16v4M12 13V7M9 10l3-3 3 3"
                look: root.voice && root.voice.voiceStreaming ? "on" : "plain"
                onTapped: root.voice.screen()
            }
            Item { width: controls.width - 4 * 32 - 3 * 6 - 6; height: 1 }
            PlateButton {
                objectName: "plateLeave"
                accessibleName: ViewEnv.tr("Отключиться", ViewEnv.localeRev)
                icon: "M3 15c5-4 13-4 18 0l-2 3-4-1v-3a10 10 0 0 0-6 0v3l-4 1z"
                look: "off"
                onTapped: root.voice.leave()
            }
        }
    }
}
