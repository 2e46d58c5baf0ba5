import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture

// The composer's record button: a microphone in voice mode, a round-note glyph in video-note mode. It reacts
// only to its own pointer events, which the controller turns into recordings.
Item {
    id: root
    required property RecordButtonController controller
    // The composer's box, for "released inside".
    property Item composer: null

    width: 40
    height: 40

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: area.containsMouse ? ViewEnv.tokens.hover : "transparent"
    }
    SvgIcon {
        objectName: "recordIcon"
        anchors.centerIn: parent
        width: 19
        height: 19
        size: 19
        strokeWidth: 1.9
        color: ViewEnv.tokens.dim
        path: root.controller.circleMode
              ? "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM10 9l5 3-5 3z"
              : "M12 2a3 3 0 0 0-3 3v7a3 3 0 0 0 6 0V5a3 3 0 0 0-3-3zM19 10v2a7 7 0 0 1-14 0v-2M12 19v3"
        scale: swap.running ? 0.8 : 1
        opacity: swap.running ? 0.4 : 1
        Behavior on scale { NumberAnimation { duration: ViewEnv.reduceMotion ? 0 : 180 } }
        Behavior on opacity { NumberAnimation { duration: ViewEnv.reduceMotion ? 0 : 180 } }
    }
    Timer {
        id: swap
        interval: ViewEnv.reduceMotion ? 0 : 90
    }
    readonly property bool circleMode: controller.circleMode
    onCircleModeChanged: swap.restart()
    MouseArea {
        id: area
        objectName: "recordArea"
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        function inside(mouse) {
            if (!root.composer)
                return true
            const p = root.composer.mapToItem(null, 0, 0)
            return root.controller.insideComposer(mapToItem(null, mouse.x, mouse.y),
                                                         Qt.rect(p.x, p.y, root.composer.width, root.composer.height))
        }
        onPressed: mouse => root.controller.press(mapToItem(null, mouse.x, mouse.y))
        onPositionChanged: mouse => { if (pressed) root.controller.move(mapToItem(null, mouse.x, mouse.y)) }
        onReleased: mouse => root.controller.release(inside(mouse))
        onCanceled: root.controller.pointerCancel()
    }
}
