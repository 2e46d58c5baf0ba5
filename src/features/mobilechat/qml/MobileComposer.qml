import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Capture
import Zelmor.Features.Composer
import Zelmor.Features.MobileChat

// The chat screen's composer: the bars over a row of the attach button, the glass field and the send or
// record button. A previewed chat shows a join button instead; where the user may not post, only room.
Item {
    id: root
    readonly property var app: AppEnv.appState
    // Room kept free under the composer (the safe area, or 8 while the keyboard is up).
    property real bottomSafe: 0
    property bool formatOpen: false
    // A recording runs hands-free: back and the edge drag leave the chat open.
    readonly property bool recordingLocked: recState.locked
    readonly property alias model: composerModel
    readonly property alias field: fieldView.edit
    readonly property alias recorder: recordCtl
    signal attachRequested()
    signal toggleStickersRequested()
    signal dismissStickersRequested()

    // Back or the edge drag in the chat: true when a locked recording keeps the chat open; any other
    // recording is discarded and false lets the close go on.
    function handleBack() { return recState.handleBack() }
    // The chat closes by other means: whatever records is discarded, its file removed.
    function discardRecording() { recState.discard() }

    objectName: "mobileComposer"
    implicitHeight: mobileState.previewing ? joinButton.height + 8 + root.bottomSafe + 14
                  : mobileState.canPost ? column.implicitHeight + 8 + root.bottomSafe + 14
                  : root.bottomSafe + 8

    MobileComposerState {
        id: mobileState
        app: root.app
        onFlightStarted: (from, to) => flight.start(from, to)
    }
    ComposerModel {
        id: composerModel
        app: root.app
        field: fieldView.edit
    }
    ComposerSuggestions {
        id: suggestionsModel
        app: root.app
        field: fieldView.edit
    }
    RecordButtonController {
        id: recordCtl
        appState: root.app
        onCircleHoldStarted: hold => recView.openCircle(hold)
    }
    MobileRecordingState {
        id: recState
        controller: recordCtl
    }
    // An overlay that owns the keyboard takes it from the field.
    readonly property bool imeLocked: root.app !== null && root.app.overlays.imeLocked
    onImeLockedChanged: if (imeLocked && fieldView.edit.activeFocus) Qt.callLater(() => { fieldView.edit.focus = false; Qt.inputMethod.hide() })

    Rectangle {
        id: joinButton
        objectName: "joinButton"
        visible: mobileState.previewing
        x: 10
        y: 8
        width: root.width - 20
        height: 50
        radius: 25
        color: ViewEnv.tokens.accent
        opacity: mobileState.joining ? 0.6 : 1
        Text {
            anchors.centerIn: parent
            text: mobileState.joinLabel
            textFormat: Text.PlainText
            color: "white"
            font: Style.ts(15, 700)
        }
        MouseArea {
            anchors.fill: parent
            enabled: !mobileState.joining
            onClicked: mobileState.join()
        }
    }
    Column {
        id: column
        visible: !mobileState.previewing && mobileState.canPost
        x: 10
        y: 8
        width: root.width - 20
        spacing: 8
        MobileComposerBars {
            width: parent.width
            visible: anyShown
            app: root.app
            composer: composerModel
            suggestions: suggestionsModel
            holding: recState.holding
            recordingActive: recState.active
            mentionMaxHeight: ViewEnv.keyboardInset > 0 ? 120 : 208
        }
        MobileComposerFormatBar {
            objectName: "formatBar"
            visible: root.formatOpen && !recState.holding
            onMarked: (open, close) => { composerModel.wrap(open, close); fieldView.edit.forceActiveFocus() }
        }
        Item {
            id: fieldRow
            width: parent.width
            height: Math.max(48, fieldView.height)
            Item {
                id: idleRow
                anchors.fill: parent
                opacity: 1 - recView.morph
                GlassCircle {
                    objectName: "attachButton"
                    accessibleName: ViewEnv.tr("Прикрепить", ViewEnv.localeRev)
                    anchors.bottom: parent.bottom
                    diameter: 48
                    icon: "M21.44 11.05l-9.19 9.19a6 6 0 0 1-8.49-8.49l9.19-9.19a4 4 0 0 1 5.66 5.66l-9.2 9.19a2 2 0 0 1-2.83-2.83l8.49-8.48"
                    onTapped: root.attachRequested()
                }
                MobileComposerField {
                    id: fieldView
                    x: 56
                    anchors.bottom: parent.bottom
                    width: parent.width - 112
                    composer: composerModel
                    formatOpen: root.formatOpen
                    onFormatToggled: root.formatOpen = !root.formatOpen
                    onStickersToggled: root.toggleStickersRequested()
                    onFocused: root.dismissStickersRequested()
                }
                PressScale {
                    id: sendButton
                    objectName: "sendButton"
                    accessibleName: ViewEnv.tr("Отправить", ViewEnv.localeRev)
                    visible: composerModel.hasContent
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    width: 48
                    height: 48
                    pressedScale: 0.92
                    onTapped: mobileState.send(composerModel, fieldView.mapToItem(null, 0, 0, fieldView.width, fieldView.height), root.Window.width)
                    Rectangle {
                        width: 48
                        height: 48
                        radius: 24
                        color: ViewEnv.tokens.accent
                        SvgIcon {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            size: 20
                            strokeWidth: 2
                            color: "white"
                            path: "M12 19V5M5 12l7-7 7 7"
                        }
                    }
                }
                MobileComposerRecButton {
                    visible: !composerModel.hasContent
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    controller: recordCtl
                    composer: root
                }
            }
            MobileRecording {
                id: recView
                anchors.fill: parent
                controller: recordCtl
                recording: recState
                composer: root
            }
            LockRail {
                objectName: "lockRail"
                visible: recordCtl.lockRailShown
                progress: recordCtl.lockRailProgress
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.bottom: parent.top
                anchors.bottomMargin: 6
            }
        }
    }
    // The sent text's box flying from the field towards where the bubble appears (wide windows only), on
    // the shared spring.
    MorphFlight {
        id: flightPath
        reduceMotion: ViewEnv.reduceMotion
    }
    Rectangle {
        id: flight
        function start(a, b) { flightPath.from = a; flightPath.to = b; flightPath.start() }
        objectName: "sendFlightBox"
        // The window's content item is the parent: window coordinates are its own.
        parent: root.Window.window ? root.Window.window.contentItem : root
        z: 1000
        visible: flightPath.running
        x: flightPath.rect.x
        y: flightPath.rect.y
        width: flightPath.rect.width
        height: flightPath.rect.height
        radius: 20
        color: ViewEnv.tokens.accent
        opacity: Math.max(0, Math.min(1, 1 - (flightPath.progress - 0.55) / 0.45))
    }
}
