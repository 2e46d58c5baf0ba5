import QtQuick
import Zelmor.Features.Common

// The post suggestion dialogs over the whole window: writing one, or reviewing a channel's, while the state asks.
Item {
    id: root
    readonly property var sends: AppEnv.appState ? AppEnv.appState.stickerSends : null

    objectName: "suggestionOverlays"

    Loader {
        objectName: "suggestionDialogSlot"
        anchors.fill: parent
        active: root.sends !== null && root.sends.suggestionDialog !== ""
        source: root.sends !== null && root.sends.suggestionDialog === "review" ? "SuggestionReview.qml" : "SuggestPost.qml"
    }
}
