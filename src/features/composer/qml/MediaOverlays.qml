import QtQuick
import Zelmor.Features.Common

// The media layers over the whole window: the preview before sending while files wait, and the new poll dialog,
// each loaded by its file on its first showing.
Item {
    id: root
    readonly property var app: AppEnv.appState

    objectName: "mediaOverlays"

    Loader {
        objectName: "mediaPreviewSlot"
        anchors.fill: parent
        active: root.app !== null && root.app.media.uploads.previewOpen
        Component.onCompleted: setSource("MediaPreviewModal.qml", { app: Qt.binding(() => root.app) })
    }
    Loader {
        objectName: "newPollSlot"
        anchors.fill: parent
        active: root.app !== null && root.app.media.polls.newPollOpen
        Component.onCompleted: setSource("NewPollModal.qml", { app: Qt.binding(() => root.app) })
    }
}
