import QtQuick
import Zelmor.Widgets

// The own profile page.
Item {
    property real bottomPadding: 0
    signal closeRequested()
}
