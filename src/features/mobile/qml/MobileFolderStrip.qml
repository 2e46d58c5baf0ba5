import QtQuick
import Zelmor.Widgets

// The folder strip over the chat list.
Item {
    signal openFolderMenu(string folderId, point anchor)
}
