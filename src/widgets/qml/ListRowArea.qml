import QtQuick
import Zelmor.Widgets

// The keyboard's side of a row in a list that is one Tab stop: only the list's current row takes Tab, Up and Down
// move the current row and the keys with it (its focus ring shows where they are), Enter and Space do what the
// row's own control does on a click. The pointer goes through it to the row's controls. For screen readers a list
// item named by the row's words.
ControlArea {
    id: area
    // The Repeater that makes the rows; it keeps the current row in `currentRow`.
    property Repeater rows: null
    property int rowIndex: -1
    signal activated()

    readonly property int current: area.rows ? Math.max(0, Math.min(area.rows.count - 1, area.rows.currentRow || 0)) : -1
    // The ring is drawn just inside the row: a list in a card clips what lies outside it.
    anchors.fill: parent
    anchors.margins: 3
    acceptedButtons: Qt.NoButton
    cursorShape: Qt.ArrowCursor
    accessibleRole: Accessible.ListItem
    activeFocusOnTab: enabled && visible && area.rowIndex === area.current
    onClicked: area.activated()
    Keys.onUpPressed: area.go(-1)
    Keys.onDownPressed: area.go(1)
    function go(step) {
        if (!area.rows)
            return
        const to = Math.max(0, Math.min(area.rows.count - 1, area.rowIndex + step))
        if (to === area.rowIndex)
            return
        // The keys first: the row that has them cannot stop being a Tab stop.
        const next = area.keysOf(area.rows.itemAt(to))
        if (next)
            next.forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        area.rows.currentRow = to
    }
    function keysOf(item) {
        if (!item)
            return null
        if (item.rows === area.rows && item.rowIndex !== undefined)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = area.keysOf(item.children[i])
            if (found)
                return found
        }
        return null
    }
}
