import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// A chat row of the list; pinned rows can be long-pressed and dragged to a new place among the pins
// (only while every chat is shown).
ChatRow {
    id: drag
    property int rowIndex: -1
    property ListView listView: null

    readonly property bool draggable: pinned && sidebar.filter === 0 && !compact
    property real dragOffset: 0

    z: handler.active ? 2 : 0
    transform: Translate {
        y: drag.dragOffset
    }

    DragHandler {
        id: handler
        enabled: drag.draggable
        target: null
        yAxis.enabled: true
        xAxis.enabled: false
        onTranslationChanged: drag.dragOffset = translation.y
        onActiveChanged: {
            if (active)
                return
            const step = drag.height + (drag.listView ? drag.listView.spacing : 0)
            const n = drag.sidebar.pinnedCount()
            const moved = Math.round(drag.dragOffset / step)
            drag.dragOffset = 0
            drag.sidebar.dropPinned(drag.chatId, drag.rowIndex, drag.rowIndex + moved, n)
        }
    }
}
