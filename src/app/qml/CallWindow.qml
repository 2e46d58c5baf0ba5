import QtQuick
import Zelmor
import Zelmor.Widgets
import Zelmor.Features.Calls

// The call window: its own title bar (avatar, chat name, duration or "Соединение…", minimise, maximise, close)
// over the call screen.
Rectangle {
    id: root
    property var host: null
    property var screen: null
    property var callPalette: null
    property var devices: null
    property var sharing: null
    readonly property bool group: root.screen !== null && root.screen.group
    readonly property color brand: root.callPalette ? root.callPalette.brand : "#7C5CFF"
    readonly property color accent: root.callPalette ? root.callPalette.accent : "#A28CFF"
    readonly property color accentSoft: root.callPalette ? root.callPalette.accentSoft : "#297C5CFF"
    readonly property bool connected: root.screen !== null && root.screen.connected
    color: "#0B0B10"
    // The call's own keys (the microphone and sound shortcuts, push to talk) while an overlay holds the focus; the
    // lobby before joining has none.
    readonly property bool callKeys: root.screen !== null && !(root.host !== null && root.host.lobby)
    Keys.onPressed: event => event.accepted = root.callKeys && root.screen.keyEvent(event.key, event.modifiers, true, event.isAutoRepeat)
    Keys.onReleased: event => event.accepted = root.callKeys && root.screen.keyEvent(event.key, event.modifiers, false, event.isAutoRepeat)

    Rectangle {
        id: titleBar
        objectName: "callTitleBar"
        width: parent.width
        height: 34
        color: "#101016"
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: "#1E1E26"
        }
        MouseArea {
            anchors.fill: parent
            onDoubleClicked: if (root.host) root.host.toggleMaximised()
            DragHandler {
                target: null
                onActiveChanged: if (active) WindowControls.startDrag()
            }
        }
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Rectangle {
                width: 18
                height: 18
                radius: 9
                color: root.brand
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: root.host ? root.host.chatName.slice(0, 1).toUpperCase() : ""
                    color: "white"
                    font.pixelSize: 9
                    font.weight: Font.DemiBold
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "callTitle"
                width: Math.max(0, titleBar.width - 12 - 26 - 3 * 44 - 24)
                elide: Text.ElideRight
                color: "#E8E8EE"
                font.pixelSize: 13
                text: (root.host ? root.host.chatName : "") + " · "
                      + (!root.connected ? ViewEnv.tr("Соединение…", ViewEnv.localeRev)
                         : root.screen.calling ? ViewEnv.tr("Вызов…", ViewEnv.localeRev) : root.screen.durationText)
            }
        }
        Row {
            anchors.right: parent.right
            height: parent.height
            Repeater {
                model: [
                    { icon: "M5 12h14", size: 13, danger: false, action: "min", name: "Свернуть" },
                    { icon: "M5 5h14v14H5Z", size: 10, danger: false, action: "max", name: "Развернуть" },
                    { icon: "M18 6 6 18M6 6l12 12", size: 13, danger: true, action: "close", name: "Закрыть" }
                ]
                delegate: Item {
                    id: winBtn
                    required property var modelData
                    width: 44
                    height: 34
                    // Named for screen readers; no Tab stop: the window manager's keys do that.
                    Accessible.role: Accessible.Button
                    Accessible.name: ViewEnv.tr(winBtn.modelData.name, ViewEnv.localeRev)
                    Accessible.onPressAction: btnArea.clicked(null)
                    Rectangle {
                        anchors.fill: parent
                        color: btnArea.containsMouse ? (winBtn.modelData.danger ? "#E8344A" : "#2A2A33") : "transparent"
                    }
                    SvgIcon {
                        anchors.centerIn: parent
                        size: winBtn.modelData.size
                        width: winBtn.modelData.size
                        height: winBtn.modelData.size
                        path: winBtn.modelData.icon
                        viewBox: "0 0 24 24"
                        strokeWidth: 1.8
                        color: btnArea.containsMouse && winBtn.modelData.danger ? "white" : "#9A9AA8"
                    }
                    MouseArea {
                        id: btnArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            if (winBtn.modelData.action === "min")
                                WindowControls.minimize()
                            else if (winBtn.modelData.action === "max") {
                                WindowControls.toggleMaximize()
                                if (root.host) root.host.toggleMaximised()
                            } else if (root.screen)
                                root.screen.hangUp()
                        }
                    }
                }
            }
        }
    }

    CallScreen {
        objectName: "callScreen"
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        screen: root.screen
        callPalette: root.callPalette
    }

    // The participants panel at the top right, the device popover over the call, the lobby before joining.
    CallParticipantsPanel {
        objectName: "callParticipantsPanel"
        visible: root.screen !== null && root.screen.panelOpen && root.connected && root.group
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: titleBar.height + 40
        maxHeight: root.height - y - 72
        room: root.host ? root.host.callRoom : null
        callPalette: root.callPalette
        onCloseRequested: root.screen.panelOpen = false
        onInviteRequested: if (root.host) root.host.invite()
        onVolumeChosen: (identity, volume) => { if (root.host) root.host.persistVolume(identity, volume) }
        onMoreRequested: (identity, position) => {
            const at = menuLayer.mapFromGlobal(position.x, position.y)
            root.screen.menus.openTileMenu("cam:" + identity, at)
        }
    }
    Loader {
        objectName: "callDevicesSlot"
        active: root.screen !== null && root.screen.devicesOpen
        anchors.fill: parent
        anchors.topMargin: titleBar.height
        sourceComponent: DevicesPopover {
            devices: root.devices
            callPalette: root.callPalette
            onCloseRequested: root.screen.devicesOpen = false
        }
    }
    Loader {
        objectName: "callLobbySlot"
        active: root.host !== null && root.host.lobby
        anchors.fill: parent
        anchors.topMargin: titleBar.height
        sourceComponent: CallLobby {
            title: root.host ? root.host.chatName : ""
            error: root.host ? root.host.joinError : ""
            devices: root.devices
            callPalette: root.callPalette
            windowWidth: root.width
            windowHeight: root.height
            onJoinRequested: (mic, camera) => root.host.joinFromLobby(mic, camera)
            onCancelled: root.host.hangUp()
        }
    }
    CallShareLayer {
        anchors.fill: parent
        anchors.topMargin: titleBar.height
        sharing: root.sharing
        callPalette: root.callPalette
    }
    // Over everything else: the menus of the call screen and of the participants panel.
    CallMenuLayer {
        id: menuLayer
        objectName: "callMenuLayer"
        anchors.fill: parent
        menu: root.screen ? root.screen.menus.overlay : null
        callPalette: root.callPalette
    }
}
