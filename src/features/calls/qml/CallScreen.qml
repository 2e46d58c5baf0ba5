import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// The whole interface of a running call over its screen model: the tiles in the grid or the focus layout
// (or the waiting view of a one-to-one call), the top row with the participant count and the own quality,
// the microphone error banner, the floating control bar (compact under 560), the reconnect overlay, and the
// error view instead of everything when the call cannot run. Pointer movement shows the controls again;
// the keys go to the model.
Rectangle {
    id: root
    property var screen: null
    property var callPalette: null
    readonly property bool compact: root.width < 560
    readonly property bool failed: root.screen !== null && root.screen.failed
    readonly property bool calling: root.screen !== null && root.screen.calling
    // The controls stay while they have the keys: the pointer is not what a keyboard user moves.
    readonly property bool keysOnControls: Access.keyboardFocus && root.holds(controls, root.Window.activeFocusItem)
    readonly property real chromeOpacity: root.screen === null || root.screen.chromeVisible || root.keysOnControls ? 1 : 0
    readonly property string micIcon: "M12 3a3 3 0 0 1 3 3v6a3 3 0 0 1-6 0V6a3 3 0 0 1 3-3ZM5 11a7 7 0 0 0 14 0M12 18v3"
    readonly property string camIcon: "M3 7h12v10H3ZM15 10l6-3v10l-6-3"
    readonly property string headIcon: "M4 15v-3a8 8 0 0 1 16 0v3M4 15h3v6H4ZM17 15h3v6h-3Z"
    readonly property string crossed: "M3 3l18 18"
    readonly property var layoutIcons: ["M4 4h7v7H4ZM13 4h7v7h-7ZM4 13h7v7H4ZM13 13h7v7h-7Z",
        "M12 2v4M12 18v4M2 12h4M18 12h4M12 8a4 4 0 1 0 0 8 4 4 0 0 0 0-8Z",
        "M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8ZM2 21a7 7 0 0 1 14 0M16 3a4 4 0 0 1 0 8M22 21a7 7 0 0 0-5-6.7"]
    readonly property var micEntry: ({ key: "mic", label: ViewEnv.tr("Микрофон", ViewEnv.localeRev), icon: root.micIcon + (root.screen && root.screen.micOn ? "" : root.crossed),
                                       kind: root.screen && root.screen.micOn ? "normal" : "off" })
    readonly property var camEntry: ({ key: "camera", label: ViewEnv.tr("Камера", ViewEnv.localeRev), icon: root.camIcon + (root.screen && root.screen.camOn ? "" : root.crossed),
                                       kind: root.screen && root.screen.camOn ? "on" : "normal" })
    readonly property var deafEntry: ({ key: "deafen", label: ViewEnv.tr("Звук", ViewEnv.localeRev), icon: root.headIcon + (root.screen && root.screen.deafened ? root.crossed : ""),
                                        kind: root.screen && root.screen.deafened ? "off" : "normal" })
    readonly property var layoutEntry: ({ key: "layout", label: ViewEnv.tr("Раскладка", ViewEnv.localeRev), icon: root.layoutIcons[root.screen ? root.screen.nextLayout : 1],
                                          kind: root.screen && root.screen.layout === CallScreenModel.Auto ? "on" : "normal" })
    readonly property var hangUpEntry: ({ key: "hangup", label: ViewEnv.tr("Завершить звонок", ViewEnv.localeRev), kind: "danger", rotation: 135,
                                          icon: "M5 4h4l2 5-2.5 1.5a11 11 0 0 0 5 5L15 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 6a2 2 0 0 1 2-2" })
    readonly property var inviteEntry: ({ key: "invite", label: ViewEnv.tr("Пригласить", ViewEnv.localeRev), kind: "normal",
                                          icon: "M10 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8ZM3 21a7 7 0 0 1 12-4.9M19 14v6M16 17h6" })
    readonly property var peopleEntry: ({ key: "people", label: ViewEnv.tr("Участники", ViewEnv.localeRev), kind: root.screen && root.screen.panelOpen ? "on" : "normal",
                                          icon: "M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8M22 21v-2a4 4 0 0 0-3-3.87M16 3.13a4 4 0 0 1 0 7.75" })
    readonly property var devicesEntry: ({ key: "devices", label: ViewEnv.tr("Устройства", ViewEnv.localeRev), kind: "normal", icon: "M4 6h16M4 12h16M4 18h16M8 4v4M16 10v4M10 16v4" })
    readonly property var flipEntry: ({ key: "flip", label: ViewEnv.tr("Сменить камеру", ViewEnv.localeRev), kind: "normal",
                                        icon: "M4 12a8 8 0 0 1 14-5.3M20 4v4h-4M20 12a8 8 0 0 1-14 5.3M4 20v-4h4" })
    readonly property var shareEntry: ({ key: "share", label: ViewEnv.tr("Демонстрация экрана", ViewEnv.localeRev), kind: root.screen && root.screen.sharing ? "on" : "normal",
                                         icon: "M3 4h18v12H3ZM8 20h8M12 16v4M12 13V7M9 10l3-3 3 3" })
    readonly property var moreEntry: ({ key: "more", label: ViewEnv.tr("Ещё", ViewEnv.localeRev), kind: "normal",
                                        icon: "M5 12h.01M12 12h.01M19 12h.01" })
    readonly property var flipEntries: root.screen && root.screen.camOn ? [root.flipEntry] : []
    color: "#0B0B10"
    focus: true

    // A tile reports its pointer in screen coordinates; the menu layer covers the window from its origin.
    function openTileMenu(key, globalPos) {
        const local = root.mapFromGlobal(globalPos.x, globalPos.y)
        root.screen.menus.openTileMenu(key, root.mapToItem(null, local.x, local.y))
    }

    function holds(outer, item) {
        for (let it = item; it; it = it.parent) {
            if (it === outer)
                return true
        }
        return false
    }
    // The keys moving show the controls again, as the pointer does.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { if (Access.keyboardFocus && root.screen) root.screen.poke() }
    }

    Keys.onPressed: event => event.accepted = root.screen !== null && root.screen.keyEvent(event.key, event.modifiers, true, event.isAutoRepeat)
    Keys.onReleased: event => event.accepted = root.screen !== null && root.screen.keyEvent(event.key, event.modifiers, false, event.isAutoRepeat)
    Component.onCompleted: root.forceActiveFocus()

    Item {
        id: main
        objectName: "callMain"
        visible: !root.failed
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.topMargin: 40
        anchors.bottomMargin: 72
        anchors.rightMargin: 12

        CallingState {
            objectName: "callingView"
            anchors.fill: parent
            visible: root.calling
            chatName: root.screen ? root.screen.chatName : ""
            initials: root.screen ? root.screen.chatInitials : ""
            gradient: root.screen ? root.screen.chatGradient : ""
            avatarUrl: root.screen ? root.screen.chatAvatarUrl : ""
            connecting: root.screen === null || !root.screen.connected
        }
        CallGrid {
            id: grid
            objectName: "callGrid"
            anchors.fill: parent
            visible: !root.calling && !(root.screen && root.screen.showFocus)
            tiles: root.screen ? root.screen.gridTiles : null
            callPalette: root.callPalette
            mirrorSelf: root.screen ? root.screen.mirrorSelf : true
            onTileDoubleTapped: key => root.screen.toggleFocus(key)
            onTileMenu: (key, position) => root.openTileMenu(key, position)
        }
        CallFocus {
            objectName: "callFocus"
            anchors.fill: parent
            visible: !root.calling && root.screen !== null && root.screen.showFocus
            screen: root.screen
            callPalette: root.callPalette
            onTileMenu: (key, position) => root.openTileMenu(key, position)
        }
    }

    Item {
        objectName: "callTopRow"
        visible: !root.failed
        x: 12
        y: 8
        width: root.width - 24
        height: 26
        opacity: root.chromeOpacity
        Behavior on opacity { NumberAnimation { duration: 200 } }
        CallChip {
            objectName: "participantCount"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.screen !== null && root.screen.group
            SvgIcon {
                anchors.verticalCenter: parent.verticalCenter
                size: 13
                width: 13
                height: 13
                viewBox: "0 0 24 24"
                strokeWidth: 2
                color: "#E8E8EE"
                path: root.layoutIcons[2]
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: root.screen ? String(root.screen.participantCount) : ""
                color: "#E8E8EE"
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
        QualityChip {
            objectName: "qualityChip"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.screen ? root.screen.qualityText : ""
            tint: root.screen ? root.screen.qualityColor : "#6B6878"
        }
    }

    MediaErrorBanner {
        objectName: "mediaErrorBanner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 48
        visible: !root.failed && root.screen !== null && root.screen.mediaError !== ""
        text: root.screen ? ViewEnv.tr(root.screen.mediaError, ViewEnv.localeRev) : ""
        canEnable: root.screen !== null && !root.screen.micOn
        onEnable: root.screen.toggleMic()
        onDismiss: root.screen.clearMediaError()
    }

    CallControlsPill {
        id: controls
        objectName: "callControls"
        visible: !root.failed
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        anchors.horizontalCenter: parent.horizontalCenter
        opacity: root.chromeOpacity
        enabled: root.chromeOpacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        callPalette: root.callPalette
        entries: root.compact
                 ? [root.micEntry, root.camEntry].concat(root.flipEntries)
                   .concat([root.deafEntry, root.moreEntry, null, root.hangUpEntry])
                 : [root.micEntry, root.camEntry].concat(root.flipEntries)
                   .concat([null, root.shareEntry, root.deafEntry, root.layoutEntry])
                   .concat(root.screen && root.screen.group ? [root.peopleEntry] : []) // one-to-one calls have no panel
                   .concat([root.inviteEntry, root.devicesEntry, null, root.hangUpEntry])
        onTapped: key => root.screen.runControl(key)
    }

    ReconnectOverlay {
        objectName: "reconnectOverlay"
        anchors.fill: parent
        visible: !root.failed && root.screen !== null && root.screen.reconnecting
        callPalette: root.callPalette
    }

    ErrorState {
        objectName: "callError"
        anchors.fill: parent
        visible: root.failed
        message: root.screen ? root.screen.error : ""
        onClose: root.screen.hangUp()
    }

    // Watches the pointer without taking it: movements and presses show the controls again.
    Item {
        anchors.fill: parent
        HoverHandler {
            onPointChanged: if (root.screen) root.screen.pointerAt(point.scenePosition.x, point.scenePosition.y)
        }
        PointHandler {
            acceptedButtons: Qt.AllButtons
            onActiveChanged: if (active && root.screen) root.screen.poke()
        }
    }
}
