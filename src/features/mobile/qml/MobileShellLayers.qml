import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Chat
import Zelmor.Features.Admin
import Zelmor.Features.Guilds
import Zelmor.Features.Mobile

// The window state's layers over the narrow shell that the root view does not stack for both layouts: the
// forward picker and its options, the administration's dialogs, the guild members sheet, the voice stage and
// its plate, the context menu and the system-gesture guard.
Item {
    id: root
    property MobileShellState shellState: null
    readonly property var app: AppEnv.appState
    readonly property var guilds: app ? app.guilds : null

    ForwardPicker {
        anchors.fill: parent
    }
    ForwardOptions {
        anchors.fill: parent
    }
    AdminOverlay {
        anchors.fill: parent
    }
    // The selected guild's members, over the whole window.
    Loader {
        objectName: "membersSheet"
        anchors.fill: parent
        active: root.guilds !== null && root.guilds.membersSheetOpen && root.guilds.activeGuildId !== ""
        sourceComponent: Rectangle {
            color: ViewEnv.tokens.panelStrong
            MouseArea {
                anchors.fill: parent // taps stay on the sheet
            }
            Row {
                x: 8
                y: 4
                height: 44
                spacing: 4
                TapFill {
                    width: 40
                    height: 40
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 12
                    pressedColor: MobileTokens.mHover(ViewEnv.tokens)
                    onTapped: root.guilds.closeMembersSheet()
                    SvgIcon {
                        width: 20
                        height: 20
                        size: 20
                        path: "M15 18l-6-6 6-6"
                        color: ViewEnv.tokens.dim
                        strokeWidth: 1.8
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: ViewEnv.tr("Участники", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.text
                    font: Style.mts(17, 700)
                }
            }
            GuildMemberList {
                y: 52
                width: parent.width
                height: parent.height - y
                guildId: root.guilds.activeGuildId
            }
        }
    }
    VoiceStage {
        anchors.fill: parent
    }
    VoiceConnectedPlate {
        objectName: "mobileVoicePlate"
        x: 10
        width: parent.width - 20
        height: implicitHeight
        y: parent.height - height - (root.shellState !== null && root.shellState.chatOpen ? 12 : 86)
        visible: joined && !(voice !== null && voice.stageOpen)
    }
    ContextMenuOverlay {}
    // The desktop reports no system gesture zones, so its strips take no room here.
    SystemGestureGuard {
        anchors.fill: parent
        sideInset: 0
        topOffset: 56
        bottomReserve: root.shellState !== null && root.shellState.chatOpen ? 72 : 78
    }
}
