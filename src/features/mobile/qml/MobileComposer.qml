import QtQuick
import Zelmor.Widgets

// The chat screen's composer.
Item {
    signal attachRequested()
    signal toggleStickersRequested()
    signal dismissStickersRequested()
}
