import QtQuick
import Zelmor.Widgets

// A list's scroll bar along its right edge: a thin handle that shows while the list moves or the pointer is
// near, grows under the pointer and can be dragged. Our own, so that a list needs no controls module.
Item {
    id: root
    property Flickable flickable: null

    readonly property real ratio: flickable ? Math.min(1, flickable.visibleArea.heightRatio) : 1
    readonly property bool needed: ratio < 1 && height > 0
    readonly property bool active: flickable !== null && (flickable.moving || area.containsMouse || area.pressed)

    objectName: "scrollHandle"
    width: 10
    visible: needed
    Rectangle {
        id: handle
        objectName: "scrollHandleThumb"
        readonly property real span: Math.max(24, root.ratio * root.height)
        x: root.width - width - 2
        width: area.containsMouse || area.pressed ? 6 : 4
        radius: width / 2
        height: span
        y: {
            if (!root.flickable)
                return 0
            const free = root.height - span
            const along = root.flickable.visibleArea.yPosition / Math.max(1e-6, 1 - root.ratio)
            return Math.max(0, Math.min(free, along * free))
        }
        color: ViewEnv.tokens.dim
        opacity: root.active ? 0.7 : 0
        Behavior on opacity { enabled: !ViewEnv.reduceMotion; NumberAnimation { duration: 250 } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        property real grab: 0
        // A press on the handle drags it from where it was taken; a press beside it moves it there first.
        onPressed: mouse => {
            const onHandle = mouse.y >= handle.y && mouse.y <= handle.y + handle.height
            grab = onHandle ? mouse.y - handle.y : handle.height / 2
            move(mouse.y)
        }
        onPositionChanged: mouse => { if (pressed) move(mouse.y) }
        function move(y) {
            const f = root.flickable
            const free = root.height - handle.height
            if (!f || free <= 0)
                return
            const t = Math.max(0, Math.min(1, (y - grab) / free))
            f.contentY = f.originY - f.topMargin + t * (f.contentHeight + f.topMargin + f.bottomMargin - f.height)
        }
    }
}
