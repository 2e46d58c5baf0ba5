import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Chat

// The sticker layers and the post suggestion dialogs over the whole window, each while the state's flag for
// it is set.
Item {
    id: root
    readonly property var stickers: AppEnv.appState ? AppEnv.appState.stickers : null
    readonly property var sends: AppEnv.appState ? AppEnv.appState.stickerSends : null

    objectName: "stickerOverlays"

    Loader {
        objectName: "stickerManagerSlot"
        anchors.fill: parent
        active: root.stickers !== null && root.stickers.stickerManagerOpen
        sourceComponent: StickerManager {}
    }
    Loader {
        objectName: "stickerCreateSlot"
        anchors.fill: parent
        active: root.stickers !== null && root.stickers.stickerCreateOpen
        sourceComponent: StickerCreate {}
    }
    Loader {
        objectName: "packSheetSlot"
        anchors.fill: parent
        active: root.stickers !== null && root.stickers.packSheetOpen
        sourceComponent: StickerPackSheet {}
    }
    Loader {
        objectName: "suggestionDialogSlot"
        anchors.fill: parent
        active: root.sends !== null && root.sends.suggestionDialog !== ""
        sourceComponent: root.sends !== null && root.sends.suggestionDialog === "review" ? review : compose
        Component {
            id: compose
            SuggestPost {}
        }
        Component {
            id: review
            SuggestionReview {}
        }
    }
}
