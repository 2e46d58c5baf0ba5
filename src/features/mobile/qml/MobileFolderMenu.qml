import QtQuick
import Zelmor.Widgets

// A folder's context menu.
Item {
    property string folderId: ""
    property point anchor
    signal closeRequested()
    signal editRequested()
    signal addChatsRequested()
    signal manageRequested()
}
