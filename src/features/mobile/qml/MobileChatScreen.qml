import QtQuick
import Zelmor.Widgets

// The open chat of the narrow layout: header, message list and composer.
Item {
    signal back()
    signal attach()
    signal toggleStickers()
    signal dismissStickers()
}
