import QtQuick
import Zelmor.Widgets

// A bottom sheet frame.
Item {
    property real progress: 0
    signal closeRequested()
}
