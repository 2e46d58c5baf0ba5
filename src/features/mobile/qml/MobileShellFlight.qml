import QtQuick
import Zelmor.Widgets

// The chat-open flight: a card grows from the tapped row to the whole window on the shared spring while it
// fades out, over the chat screen already shown beneath. A new flight replaces a running one.
Item {
    id: root

    function fly(rowRect) {
        const w = root.Window.window
        morph.from = rowRect
        morph.to = Qt.rect(0, 0, w ? w.width : root.width, w ? w.height : root.height)
        morph.start()
    }

    enabled: false
    MorphFlight {
        id: morph
        reduceMotion: ViewEnv.reduceMotion
    }
    // In the window's content item, above everything else: the rectangles are window coordinates.
    Rectangle {
        readonly property real u: 1 - morph.progress
        objectName: "mobileChatFlightCard"
        parent: root.Window.window ? root.Window.window.contentItem : root
        z: 1000
        visible: morph.running
        x: morph.rect.x
        y: morph.rect.y
        width: morph.rect.width
        height: morph.rect.height
        radius: 20 * u
        opacity: u
        color: ViewEnv.tokens.panelChat
        border.width: 1
        border.color: ViewEnv.tokens.border
    }
}
