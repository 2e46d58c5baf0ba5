import QtQuick
import Zelmor.Features.Common

// The sticker layers over the whole window, each while the state's flag for it is set.
Item {
    id: root
    readonly property var stickers: AppEnv.appState ? AppEnv.appState.stickers : null

    objectName: "stickerOverlays"

    Loader {
        objectName: "stickerManagerSlot"
        anchors.fill: parent
        active: root.stickers !== null && root.stickers.stickerManagerOpen
        source: "StickerManager.qml"
    }
    Loader {
        objectName: "stickerCreateSlot"
        anchors.fill: parent
        active: root.stickers !== null && root.stickers.stickerCreateOpen
        source: "StickerCreate.qml"
    }
    Loader {
        objectName: "packSheetSlot"
        anchors.fill: parent
        active: root.stickers !== null && root.stickers.packSheetOpen
        source: "StickerPackSheet.qml"
    }
}
