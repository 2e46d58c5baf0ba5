import QtQuick
import Zelmor.Widgets

// The keyboard's side of a row in a list that is one Tab stop: only the list's current row takes Tab, Up and Down
// move the current row and the keys with it (its focus ring shows where they are), Enter and Space do what the
// row's own control does on a click. In a grid of `columns` cards Left and Right move to the card beside, Up and
// Down to the one above or below. The pointer goes through it to the row's controls. For screen readers a list
// item named by the row's words.
ControlArea {
    id: area
    // What makes the rows (a Repeater, ListView or GridView); it keeps the current row in `currentRow`.
    property Item rows: null
    property int rowIndex: -1
    property int columns: 1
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
    Keys.onUpPressed: area.go(-area.columns)
    Keys.onDownPressed: area.go(area.columns)
    Keys.onLeftPressed: event => { event.accepted = area.columns > 1; if (event.accepted) area.go(-1) }
    Keys.onRightPressed: event => { event.accepted = area.columns > 1; if (event.accepted) area.go(1) }
    function go(step) {
        if (!area.rows)
            return
        // At an end the keys stay: no row below the last, no card under one of the grid's last row.
        const to = area.rowIndex + step
        if (to < 0 || to >= area.rows.count)
            return
        // A view makes only the rows it shows: it is brought to the row first.
        if (area.rows.positionViewAtIndex)
            area.rows.positionViewAtIndex(to, ListView.Contain)
        // The keys first: the row that has them cannot stop being a Tab stop.
        const next = area.keysOf(area.rows.itemAtIndex ? area.rows.itemAtIndex(to) : area.rows.itemAt(to))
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
