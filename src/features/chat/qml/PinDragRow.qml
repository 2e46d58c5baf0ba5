import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// A chat row of the list; pinned rows can be dragged to a new place among the pins (only while every chat
// is shown). The row's own press area follows the pointer: it keeps the press from the list's flick, which
// would otherwise take every vertical drag.
ChatRow {
    id: drag
    property int rowIndex: -1
    property ListView listView: null

    // Inside the outlined block of pinned chats of the folder's list.
    property bool inBlock: false
    readonly property bool draggable: inBlock && sidebar.filter === 0 && !compact
    property real dragOffset: 0
    property bool dragging: false
    property real pressSceneY: 0

    holdsPress: draggable
    z: dragging ? 2 : 0
    transform: Translate {
        y: drag.dragOffset
    }

    function sceneY(ev) {
        return drag.pressArea.mapToItem(null, ev.x, ev.y).y
    }

    Connections {
        target: drag.pressArea
        enabled: drag.draggable
        function onPressed(ev) {
            drag.pressSceneY = drag.sceneY(ev)
            drag.dragging = false
        }
        function onPositionChanged(ev) {
            if (!(drag.pressArea.pressedButtons & Qt.LeftButton))
                return
            const dy = drag.sceneY(ev) - drag.pressSceneY
            if (!drag.dragging && Math.abs(dy) < Qt.styleHints.startDragDistance)
                return
            drag.dragging = true
            drag.swallowClick = true
            drag.dragOffset = dy
        }
        function onReleased(ev) {
            if (!drag.dragging)
                return
            const step = drag.faceHeight + (drag.listView ? drag.listView.spacing : 0)
            const moved = Math.round(drag.dragOffset / step)
            drag.dragging = false
            drag.dragOffset = 0
            drag.sidebar.dropPinned(drag.chatId, drag.rowIndex, drag.rowIndex + moved, drag.sidebar.pinnedCount())
        }
        function onCanceled() {
            drag.dragging = false
            drag.dragOffset = 0
        }
    }
}
