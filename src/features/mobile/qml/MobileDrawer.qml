import QtQuick
import Zelmor.Widgets

// The side drawer of the narrow layout.
Item {
    property real progress: 0
    signal closeRequested()
    signal profileRequested()
    signal settingsRequested()
    signal savedRequested()
    signal foldersRequested()
}
