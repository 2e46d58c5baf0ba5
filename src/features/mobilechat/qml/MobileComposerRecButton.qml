import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture

// The composer's record button: the microphone for voice notes, the play-in-a-circle (accent) for round
// notes. A short tap switches between them; a hold records (the controller reads the gesture).
LiquidGlass {
    id: root
    property RecordButtonController controller: null
    readonly property bool circleMode: controller !== null && controller.circleMode
    // The composer's box, for "released inside".
    property Item composer: null

    objectName: "recordButton"
    width: 48
    height: 48
    radius: 24
    fillOpacity: 0.5
    fillColor: Effects.glassPlateColor(ViewEnv.dark, Effects.glassFillAlpha())
    scale: area.pressed ? 0.94 : 1
    Behavior on scale { NumberAnimation { duration: 90 } }

    SvgIcon {
        anchors.centerIn: parent
        width: 21
        height: 21
        size: 21
        strokeWidth: 1.9
        color: root.circleMode ? ViewEnv.tokens.accent : ViewEnv.tokens.text
        path: root.circleMode ? "M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20ZM10 9l5 3-5 3V9Z"
                                         : "M12 1a3 3 0 0 0-3 3v8a3 3 0 0 0 6 0V4a3 3 0 0 0-3-3ZM19 10v2a7 7 0 0 1-14 0v-2M12 19v4M8 23h8"
    }
    MouseArea {
        id: area
        objectName: "recordArea"
        anchors.fill: parent
        preventStealing: true
        function inside(mouse) {
            const box = root.composer ? root.composer.mapToItem(null, 0, 0, root.composer.width, root.composer.height) : Qt.rect(0, 0, 0, 0)
            return root.controller.insideComposer(mapToItem(null, mouse.x, mouse.y), box)
        }
        onPressed: mouse => root.controller.press(mapToItem(null, mouse.x, mouse.y))
        onPositionChanged: mouse => root.controller.move(mapToItem(null, mouse.x, mouse.y))
        onReleased: mouse => root.controller.release(inside(mouse))
        onCanceled: root.controller.pointerCancel()
    }
}
