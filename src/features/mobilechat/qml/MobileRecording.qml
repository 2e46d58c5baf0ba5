import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Capture
import Zelmor.Features.MobileChat

// The composer's voice and round-note recording: the recording rows in a glass capsule laid over the idle
// row (faded in by the morph), and the round recorder over the chat while a round note is held.
Item {
    id: root
    property RecordButtonController controller: null
    property MobileRecordingState recording: null
    // The composer's box: the round recorder sits above it.
    property Item composer: null
    // 0 idle row .. 1 recording row; the idle row fades by 1 - morph.
    property real morph: recording !== null && recording.active ? 1 : 0

    Behavior on morph {
        NumberAnimation {
            duration: ViewEnv.reduceMotion ? 0 : (root.morph < 0.5 ? 420 : 300)
            easing.type: Easing.OutCubic
        }
    }

    function openCircle(hold) { circleLayer.open(hold) }

    GlassCapsule {
        objectName: "recordingCapsule"
        visible: root.morph > 0.001
        opacity: root.morph
        fullWidth: true
        capsuleHeight: 48
        radius: 24
        anchors.bottom: parent.bottom
        // Taps reach the rows only once they are mostly shown; a press already running keeps its stream.
        MouseArea {
            anchors.fill: parent
            enabled: root.morph >= 0.5
        }
        Loader {
            x: 6
            width: parent.width - 12
            height: parent.height
            enabled: root.morph >= 0.5
            active: root.controller !== null
            sourceComponent: RecordingRow {
                objectName: "recordingRow"
                controller: root.controller
            }
        }
    }
    Loader {
        id: circleLayer
        property CircleHoldController hold: null
        function open(h) {
            hold = h
            place()
            active = true
        }
        // Over the window from its top down to the composer, as wide as it; placed when it opens and when
        // the window changes, as a binding on the mapped position is read only once.
        function place() {
            const over = root.composer !== null ? root.composer : root
            const at = over.mapToItem(parent, 0, 0)
            x = at.x
            width = over.width
            height = root.composer !== null ? Math.max(0, at.y) : 0
        }
        active: false
        parent: root.Window.window ? root.Window.window.contentItem : root
        Connections {
            target: circleLayer.active ? root.Window.window : null
            function onWidthChanged() { Qt.callLater(circleLayer.place) }
            function onHeightChanged() { Qt.callLater(circleLayer.place) }
        }
        sourceComponent: CircleRecorder {
            controller: circleLayer.hold
            app: AppEnv.appState
            // Removed on a later pass: the recorder's own signal is still running.
            onCloseRequested: Qt.callLater(() => {
                circleLayer.active = false
                root.controller.circleClosed()
            })
        }
    }
}
