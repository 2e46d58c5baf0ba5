import QtQuick
import Zelmor.Features.Common

// The media layers over the whole window: the preview before sending while files wait, and the new poll dialog.
Item {
    id: root
    readonly property var app: AppEnv.appState

    objectName: "mediaOverlays"

    Loader {
        objectName: "mediaPreviewSlot"
        anchors.fill: parent
        active: root.app !== null && root.app.media.uploads.previewOpen
        sourceComponent: MediaPreviewModal { app: root.app }
    }
    Loader {
        objectName: "newPollSlot"
        anchors.fill: parent
        active: root.app !== null && root.app.media.polls.newPollOpen
        sourceComponent: NewPollModal { app: root.app }
    }
}
