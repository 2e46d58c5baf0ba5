import QtQuick
import Zelmor.Widgets

// The line between groups of a context menu's rows.
Item {
    height: 9
    Rectangle {
        x: 6
        y: 4
        width: parent.width - 12
        height: 1
        color: ViewEnv.tokens.border
    }
}
