import QtQuick
import Zelmor.Widgets

// One chat of the home list, with its swipe actions.
Item {
    property string chatId: ""
    signal tapped(rect rowRect)
}
