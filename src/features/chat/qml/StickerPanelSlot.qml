import QtQuick
import Zelmor.Features.Common
import Zelmor.Features.Chat

// The floating sticker panel's place beside the composer, shown while the application state has it open. The
// first panel is made hidden, in slices between frames, once the window has idled a moment, so the first open
// only shows it; later ones are made on opening, which then costs a fraction of the first.
Loader {
    id: slot
    readonly property var app: AppEnv.appState
    readonly property bool open: slot.app !== null && slot.app.stickers.stickerPanelOpen
    property bool ahead: false
    signal emojiPicked(string glyph)

    objectName: "stickerPanelSlot"
    active: slot.open || slot.ahead
    asynchronous: !slot.open // an open while the hidden one is still being made finishes it at once
    visible: slot.open
    onOpenChanged: if (!slot.open) slot.ahead = false
    sourceComponent: StickerPanel {
        onEmojiPicked: glyph => slot.emojiPicked(glyph)
    }
    Timer {
        interval: 1200
        running: slot.app !== null
        onTriggered: slot.ahead = !slot.open
    }
}
