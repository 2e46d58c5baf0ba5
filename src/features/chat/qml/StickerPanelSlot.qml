import QtQuick
import Zelmor.Features.Common
import Zelmor.Features.Chat

// The floating sticker panel's place beside the composer, shown while the application state has it open.
Loader {
    id: slot
    readonly property var app: AppEnv.appState
    signal emojiPicked(string glyph)

    objectName: "stickerPanelSlot"
    active: slot.app !== null && slot.app.stickers.stickerPanelOpen
    sourceComponent: StickerPanel {
        onEmojiPicked: glyph => slot.emojiPicked(glyph)
    }
}
