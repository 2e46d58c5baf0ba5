import QtQuick
import Zelmor.Widgets

// The app bar of the profile tab.
Item {
    property string title: ""
    property string trailingIcon: ""
    signal menuTapped()
    signal trailingTapped()
}
