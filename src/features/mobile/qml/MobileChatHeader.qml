import QtQuick
import Zelmor.Widgets

// The chat screen's header.
Item {
    signal back()
}
