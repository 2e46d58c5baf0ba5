import QtQuick
import Zelmor.Widgets

// A file dialog made on its first opening and kept for the next. The dialogs' module, and the controls its
// own dialog is built of, load then, instead of with every screen that has a way to pick or save a file.
Item {
    id: root
    // As FileDialog's.
    enum FileMode { OpenFile, OpenFiles, SaveFile }
    property int fileMode: PickerDialog.OpenFile
    property var nameFilters: []
    property url currentFolder
    property string title
    // What the dialog proposes when it opens (a name to save under) and, once accepted, what was picked.
    property url selectedFile
    property var selectedFiles: []
    readonly property bool shown: loader.item !== null && loader.item.visible

    signal accepted()
    signal rejected()

    function open() {
        if (loader.item) {
            root.propose()
            loader.item.open()
        } else {
            loader.active = true
        }
    }
    // An open dialog refuses a file that does not exist, the empty one too: only a name to save under is passed on.
    function propose() {
        if (root.fileMode === PickerDialog.SaveFile && root.selectedFile.toString() !== "")
            loader.item.selectedFile = root.selectedFile
    }
    function close() {
        if (loader.item)
            loader.item.close()
    }

    Loader {
        id: loader
        active: false
        source: "PickerFileDialog.qml"
        onLoaded: {
            item.fileMode = Qt.binding(() => root.fileMode)
            item.nameFilters = Qt.binding(() => root.nameFilters)
            item.currentFolder = Qt.binding(() => root.currentFolder)
            item.title = Qt.binding(() => root.title)
            root.propose()
            item.open()
        }
    }
    Connections {
        target: loader.item
        function onAccepted() {
            root.selectedFiles = PickerFolder.shownChoice(root.Window.window, loader.item.selectedFiles)
            root.selectedFile = root.selectedFiles.length > 0 ? root.selectedFiles[0] : loader.item.selectedFile
            root.accepted()
        }
        function onRejected() { root.rejected() }
    }
}
