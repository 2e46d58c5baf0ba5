import QtQuick
import Zelmor.Widgets

// The attachment sheet.
Item {
    property real progress: 0
    property bool pollAllowed: false
    signal closeRequested()
    signal pick(string source)
    signal poll()
}
