import QtQuick
import Zelmor.Widgets

// A chat row of the list; pinned rows can be dragged to a new place among the pins (only while every chat
// is shown). A long press lifts the row: from then on the row's own press area keeps the press from the
// list's flick and the row follows the pointer. A drag before that is the list's own scroll.
ChatRow {
    id: drag
    required property int index
    property ListView listView: null

    // Inside the outlined block of pinned chats of the folder's list.
    property bool inBlock: false
    readonly property bool draggable: inBlock && sidebar.filter === 0
    // Lifted by a long press, until the press ends.
    property bool armed: false
    property real dragOffset: 0
    property bool dragging: false
    property real pressSceneY: 0

    holdsPress: armed
    z: armed ? 2 : 0
    transform: Translate {
        y: drag.dragOffset
    }

    function sceneY(ev) {
        return drag.pressArea.mapToItem(null, ev.x, ev.y).y
    }
    function settle() {
        hold.stop()
        drag.armed = false
        drag.dragging = false
        drag.dragOffset = 0
    }

    Timer {
        id: hold
        interval: 500
        onTriggered: {
            drag.armed = true
            // The press became a lift: letting go is not a tap.
            drag.swallowClick = true
        }
    }
    Connections {
        target: drag.pressArea
        enabled: drag.draggable
        function onPressed(ev) {
            drag.pressSceneY = drag.sceneY(ev)
            drag.dragging = false
            if (ev.button === Qt.LeftButton)
                hold.restart()
        }
        function onPositionChanged(ev) {
            if (!(drag.pressArea.pressedButtons & Qt.LeftButton))
                return
            const dy = drag.sceneY(ev) - drag.pressSceneY
            if (!drag.armed) {
                // Moving before the long press is a scroll, not a lift.
                if (Math.abs(dy) >= Qt.styleHints.startDragDistance)
                    hold.stop()
                return
            }
            drag.dragging = true
            drag.dragOffset = dy
        }
        function onReleased(ev) {
            const moved = drag.dragging ? Math.round(drag.dragOffset / (drag.faceHeight + (drag.listView
                                                                                            ? drag.listView.spacing : 0))) : 0
            drag.settle()
            if (moved !== 0)
                drag.sidebar.dropPinned(drag.chatId, drag.index, drag.index + moved, drag.sidebar.pinnedCount())
        }
        function onCanceled() {
            drag.settle()
        }
    }
}
