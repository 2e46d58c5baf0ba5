import QtQuick
import Zelmor
import Zelmor.Widgets
import Zelmor.Features.Chat
import Zelmor.Features.Admin
import Zelmor.Features.Common
import Zelmor.Features.Guilds
import Zelmor.Features.Calls
import Zelmor.Features.Viewer
import Zelmor.Features.Sidebar

// The desktop columns over the wallpaper: title bar, then the sidebar, its handle and the conversation.
Wallpaper {
    id: root
    readonly property real gap: ViewEnv.tokens.gap
    // Guilds: the rail at the far left; an open guild shows its channels in the sidebar and its members beside
    // the conversation.
    readonly property var guilds: AppEnv.appState ? AppEnv.appState.guilds : null
    readonly property bool guildOpen: guilds !== null && guilds.activeGuildId !== ""
    readonly property bool memberColumn: guildOpen && guilds.memberListVisible
    readonly property var voice: VoiceLook.voiceOf(AppEnv.appState)

    TitleBar {
        id: bar
        width: parent.width
    }
    // The running call's strip while its window is minimised.
    CallPalette {
        id: shellPalette
        brand: ViewEnv.tokens.accent
    }
    CallStrip {
        id: strip
        objectName: "callStrip"
        y: bar.height
        width: parent.width
        calls: AppEnv.appState ? AppEnv.appState.calls : null
        callPalette: shellPalette
    }
    Row {
        id: row
        x: root.gap
        y: bar.height + strip.height + root.gap
        width: root.width - 2 * root.gap
        height: root.height - bar.height - strip.height - 2 * root.gap
        spacing: 0

        UnifiedRail {
            id: rail
            objectName: "unifiedRail"
            height: row.height
        }
        Item {
            width: Math.max(6, root.gap)
            height: row.height
        }
        GlassPanel {
            id: sidebar
            objectName: "sidebar"
            width: ShellLayout.sidebarWidth
            height: row.height
            fill: ViewEnv.tokens.panel
            borderColor: ViewEnv.tokens.border
            radius: ViewEnv.tokens.rad
            Sidebar {
                width: parent.width
                height: parent.height - chatListPlate.height
                visible: !root.guildOpen
            }
            // While a voice channel is joined, its plate under the chat list, by its file.
            Loader {
                id: chatListPlate
                objectName: "chatListVoicePlate"
                anchors.bottom: parent.bottom
                width: parent.width
                height: item ? item.implicitHeight : 0
                active: root.voice !== null && root.voice.voiceChannelId !== ""
                enabled: !root.guildOpen
                opacity: root.guildOpen ? 0 : 1
                source: "qrc:/Zelmor/Features/Guilds/qml/VoiceConnectedPlate.qml"
            }
            Loader {
                objectName: "channelSidebar"
                anchors.fill: parent
                active: root.guildOpen
                // By its file, as the member column: a window that opens no guild never compiles them.
                source: "qrc:/Zelmor/Features/Guilds/qml/ChannelSidebar.qml"
            }
        }
        SidebarResizeHandle {
            objectName: "sidebarHandle"
            gap: Math.max(6, root.gap)
            height: row.height
        }
        GlassPanel {
            objectName: "chatPanel"
            width: row.width - rail.width - Math.max(6, root.gap) - sidebar.width - Math.max(10, Math.max(6, root.gap))
                   - (root.memberColumn ? 240 + Math.max(6, root.gap) : 0)
            height: row.height
            fill: ViewEnv.tokens.panelChat
            borderColor: ViewEnv.tokens.border
            radius: ViewEnv.tokens.rad
            clip: true
            ChatPanel {
                anchors.fill: parent
                playerCapsule: Component { PlayerCapsule { app: AppEnv.appState } }
            }
            // The joined voice room's stage, made while it shows, by its file.
            Loader {
                anchors.fill: parent
                active: root.voice !== null && root.voice.voiceChannelId !== "" && root.voice.stageOpen
                source: "qrc:/Zelmor/Features/Guilds/qml/VoiceStage.qml"
            }
        }
        Item {
            visible: root.memberColumn
            width: visible ? Math.max(6, root.gap) : 0
            height: row.height
        }
        Loader {
            objectName: "memberColumn"
            active: root.memberColumn
            width: active ? 240 : 0
            height: row.height
            Component.onCompleted: setSource("qrc:/Zelmor/Features/Guilds/qml/GuildMemberList.qml",
                                             { guildId: Qt.binding(() => root.guilds.activeGuildId) })
        }
    }
    // The forward chooser and its options, made while shown, by their files.
    Loader {
        anchors.fill: parent
        active: AppEnv.appState !== null && AppEnv.appState.forward.pickerOpen
        source: "qrc:/Zelmor/Features/Chat/qml/ForwardPicker.qml"
    }
    Loader {
        anchors.fill: parent
        active: AppEnv.appState !== null && AppEnv.appState.forward.optionsOpen
        source: "qrc:/Zelmor/Features/Chat/qml/ForwardOptions.qml"
    }
    ContextMenuOverlay {}
    AdminOverlay {
        anchors.fill: parent
    }
}
