import QtQuick
import Zelmor.Features.Common

// The administration's dialogs over the window, each made fresh while the state's dialog name asks for it:
// "compose", "group" / "channel" and "joinPreview".
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property string modal: app ? app.nav.modal : ""
    property alias dialog: loader.item

    Loader {
        id: loader
        anchors.fill: parent
        source: root.modal === "compose" ? "ComposeModal.qml"
            : root.modal === "group" || root.modal === "channel" ? "GroupChannelModal.qml"
            : root.modal === "joinPreview" ? "JoinPreviewModal.qml"
            : ""
    }
}
