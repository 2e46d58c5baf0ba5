import QtQuick
import Zelmor.Widgets

// The appearance page.
Item {
    signal closeRequested()
}
