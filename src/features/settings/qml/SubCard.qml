import QtQuick
import Zelmor.Widgets

// A card of the sub-window's pages: rows stacked with a 1-px line between each two.
Rectangle {
    default property alias rows: column.data
    width: parent ? parent.width : 0
    height: column.implicitHeight
    radius: 16
    color: ViewEnv.tokens.cardBg
    border.color: ViewEnv.tokens.border
    clip: true
    Column {
        id: column
        width: parent.width
    }
}
