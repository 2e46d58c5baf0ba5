import QtQuick
import Zelmor.Features.Common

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
    onOpenChanged: {
        if (slot.open) {
            rest.stop()
            latest.stop()
        } else {
            slot.ahead = false
        }
    }
    sourceComponent: StickerPanel {
        onEmojiPicked: glyph => slot.emojiPicked(glyph)
    }

    function makeAhead() {
        rest.stop()
        latest.stop()
        slot.ahead = !slot.open
    }
    Timer {
        interval: 1200
        running: slot.app !== null
        onTriggered: {
            rest.start()
            latest.start()
        }
    }
    // The hidden panel's first frame fills the emoji glyph cache, tens of milliseconds: it waits for a gap
    // between frames (shorter than the cursor's blink) rather than landing in a scroll. A window that never
    // rests, an animation playing, has it made after a while all the same.
    Timer {
        id: rest
        interval: 250
        onTriggered: slot.makeAhead()
    }
    Connections {
        target: slot.Window.window
        enabled: rest.running
        function onFrameSwapped() { rest.restart() }
    }
    Timer {
        id: latest
        interval: 8000
        onTriggered: slot.makeAhead()
    }
}
