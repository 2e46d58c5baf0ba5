import QtQuick
import Zelmor.Widgets

// The folder editor page.
Item {
    property string folderId: ""
    property bool addChats: false
    signal closeRequested()
}
