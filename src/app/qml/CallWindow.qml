import QtQuick
import Zelmor
import Zelmor.Widgets
import Zelmor.Features.Calls

// The call window: its own title bar (avatar, chat name, duration or "Соединение…", minimise, maximise, close)
// over the minimal call view: a tile per participant with video or initials, and the microphone, camera and
// hang-up buttons.
Rectangle {
    id: root
    property var host: null
    property var view: null
    property var callPalette: null
    property var devices: null
    property bool panelOpen: false
    property bool devicesOpen: false
    readonly property bool group: root.host !== null && root.host.group
    readonly property color brand: root.callPalette ? root.callPalette.brand : "#7C5CFF"
    readonly property color accent: root.callPalette ? root.callPalette.accent : "#A28CFF"
    readonly property color accentSoft: root.callPalette ? root.callPalette.accentSoft : "#297C5CFF"
    readonly property bool connected: root.view !== null && root.view.phase === 1
    color: "#0B0B10"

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
                    text: root.view ? root.view.chatName.slice(0, 1).toUpperCase() : ""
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
                text: (root.view ? root.view.chatName : "") + " · "
                      + (root.connected ? root.view.durationText : ViewEnv.tr("Соединение…", ViewEnv.localeRev))
            }
        }
        Row {
            anchors.right: parent.right
            height: parent.height
            Repeater {
                model: [
                    { icon: "M5 12h14", size: 13, danger: false, action: "min" },
                    { icon: "M5 5h14v14H5Z", size: 10, danger: false, action: "max" },
                    { icon: "M18 6 6 18M6 6l12 12", size: 13, danger: true, action: "close" }
                ]
                delegate: Item {
                    id: winBtn
                    required property var modelData
                    width: 44
                    height: 34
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
                            } else if (root.view)
                                root.view.hangUp()
                        }
                    }
                }
            }
        }
    }

    Item {
        id: stage
        anchors.top: titleBar.bottom
        anchors.bottom: controls.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12

        CallSpinner {
            objectName: "callSpinner"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: stateText.top
            anchors.bottomMargin: 14
            visible: root.view === null || root.view.phase === 0
            color: root.accent
        }
        Text {
            id: stateText
            textFormat: Text.PlainText
            objectName: "callState"
            anchors.centerIn: parent
            visible: root.view === null || root.view.phase !== 1
            horizontalAlignment: Text.AlignHCenter
            width: parent.width * 0.8
            wrapMode: Text.Wrap
            color: "#C8C8D2"
            font.pixelSize: 15
            text: root.view === null || root.view.phase === 0 ? ViewEnv.tr("Соединение…", ViewEnv.localeRev)
                  : root.view.error !== "" ? root.view.error
                  : ViewEnv.tr("Звонок завершён", ViewEnv.localeRev)
        }

        GridView {
            id: grid
            objectName: "callTiles"
            anchors.fill: parent
            visible: root.connected
            interactive: false
            readonly property int columns: count <= 1 ? 1 : (count <= 4 ? 2 : 3)
            readonly property int rows: Math.max(1, Math.ceil(count / columns))
            cellWidth: width / columns
            cellHeight: height / rows
            model: root.view
            delegate: Item {
                id: tile
                required property string identity
                required property string name
                required property string initials
                required property bool mic
                required property bool speaking
                required property bool hasVideo
                required property bool isLocal
                width: grid.cellWidth
                height: grid.cellHeight
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 6
                    radius: 14
                    color: "#17171E"
                    border.width: tile.speaking ? 2 : 0
                    border.color: root.accent
                    clip: true
                    CallVideoItem {
                        anchors.fill: parent
                        visible: tile.hasVideo
                        view: root.view
                        identity: tile.identity
                        active: tile.hasVideo
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        visible: !tile.hasVideo
                        width: Math.min(parent.width, parent.height) * 0.34
                        height: width
                        radius: width / 2
                        color: root.brand
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: tile.initials
                            color: root.callPalette ? root.callPalette.onBrand : "white"
                            font.pixelSize: parent.width * 0.36
                            font.weight: Font.DemiBold
                        }
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.bottom: parent.bottom
                        anchors.margins: 10
                        width: chipRow.width + 18
                        height: 24
                        radius: 8
                        color: "#B3101016"
                        border.width: 1
                        border.color: "#26FFFFFF"
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 6
                            Text {
                                textFormat: Text.PlainText
                                text: tile.name
                                color: "white"
                                font.pixelSize: 12
                            }
                            Text {
                                textFormat: Text.PlainText
                                visible: !tile.mic
                                text: "🔇"
                                color: "#FF7A8A"
                                font.pixelSize: 11
                            }
                        }
                    }
                }
            }
        }
    }

    Text {
        textFormat: Text.PlainText
        anchors.bottom: controls.top
        anchors.bottomMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.view !== null && root.view.mediaError !== ""
        text: root.view ? root.view.mediaError : ""
        color: "#FF7A8A"
        font.pixelSize: 12
    }

    CallControlsPill {
        id: controls
        objectName: "callControls"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18
        anchors.horizontalCenter: parent.horizontalCenter
        callPalette: root.callPalette
        entries: [
            { key: "mic", icon: "M12 3a3 3 0 0 1 3 3v6a3 3 0 0 1-6 0V6a3 3 0 0 1 3-3ZM5 11a7 7 0 0 0 14 0M12 18v3",
              kind: root.view && root.view.micOn ? "normal" : "off" },
            { key: "camera", icon: "M3 7h12v10H3ZM15 10l6-3v10l-6-3",
              kind: root.view && root.view.cameraOn ? "on" : "normal" },
            { key: "people", kind: root.panelOpen ? "on" : "normal",
              icon: "M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8M22 21v-2a4 4 0 0 0-3-3.87M16 3.13a4 4 0 0 1 0 7.75" },
            { key: "devices", kind: "normal", icon: "M4 6h16M4 12h16M4 18h16M8 4v4M16 10v4M10 16v4" },
            null,
            { key: "hangup", icon: "M5 4h4l2 5-2.5 1.5a11 11 0 0 0 5 5L15 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 6a2 2 0 0 1 2-2", kind: "danger", rotation: 135 }
        ].filter(entry => entry === null || entry.key !== "people" || root.group) // a one-to-one call has no participants panel
        onTapped: key => {
            if (root.view === null)
                return
            if (key === "mic")
                root.view.toggleMic()
            else if (key === "camera")
                root.view.toggleCamera()
            else if (key === "people")
                root.panelOpen = !root.panelOpen
            else if (key === "devices")
                root.devicesOpen = true
            else if (key === "hangup")
                root.view.hangUp()
        }
    }

    // The participants panel at the top right, the device popover over the call, the lobby before joining.
    CallParticipantsPanel {
        objectName: "callParticipantsPanel"
        visible: root.panelOpen && root.connected && root.group
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: titleBar.height + 40
        maxHeight: root.height - y - 72
        room: root.host ? root.host.callRoom : null
        callPalette: root.callPalette
        onCloseRequested: root.panelOpen = false
        onInviteRequested: if (root.host) root.host.invite()
        onVolumeChosen: (identity, volume) => { if (root.host) root.host.persistVolume(identity, volume) }
    }
    Loader {
        objectName: "callDevicesSlot"
        active: root.devicesOpen
        anchors.fill: parent
        anchors.topMargin: titleBar.height
        sourceComponent: DevicesPopover {
            devices: root.devices
            callPalette: root.callPalette
            onCloseRequested: root.devicesOpen = false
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
}
