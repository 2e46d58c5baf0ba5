import QtQuick
import Zelmor.Features.Common

// The floating sticker panel's place beside the composer, shown while the application state has it open. Once
// the window has idled a moment, a panel is made hidden, in slices between frames, and let go after its first
// frame: that frame fills the emoji glyph cache, the costly part of a first open, so every open, the first one
// too, makes a panel at a fraction of that cost, and a window that never opens one does not keep it.
Loader {
    id: slot
    readonly property var app: AppEnv.appState
    readonly property bool open: slot.app !== null && slot.app.stickers.stickerPanelOpen
    property bool ahead: false
    // The hidden panel has drawn its frame.
    property bool warmed: false
    signal emojiPicked(string glyph)
    signal closedByKey()

    objectName: "stickerPanelSlot"
    active: slot.open || slot.ahead
    asynchronous: !slot.open // an open while the hidden one is still being made finishes it at once
    visible: slot.open
    onOpenChanged: {
        if (slot.open) {
            rest.stop()
            latest.stop()
            slot.warmed = true // an open panel fills the cache as well
        } else {
            slot.ahead = false
        }
    }
    sourceComponent: StickerPanel {
        onEmojiPicked: glyph => slot.emojiPicked(glyph)
        onClosedByKey: slot.closedByKey()
    }

    function makeAhead() {
        rest.stop()
        latest.stop()
        slot.ahead = !slot.open && !slot.warmed
    }
    Timer {
        interval: 1200
        running: slot.app !== null && !slot.warmed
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
    Connections {
        target: slot.Window.window
        enabled: slot.ahead && !slot.open && slot.status === Loader.Ready
        function onFrameSwapped() {
            slot.warmed = true
            slot.ahead = false
        }
    }
    Timer {
        id: latest
        interval: 8000
        onTriggered: slot.makeAhead()
    }
}
