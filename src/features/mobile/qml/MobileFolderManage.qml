import QtQuick
import Zelmor.Widgets

// The folder manager page.
Item {
    signal closeRequested()
    signal editRequested(string folderId)
}
