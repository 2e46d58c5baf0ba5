import QtQuick
import QtQuick.Window
import Zelmor.Widgets

// Fills the window's glyph caches with the glyphs most texts of the chat screens are made of (the lower-case
// letters, the digits and the common signs) in each weight they use, one weight a tick from the first frame after
// it is made, so that the first open of a chat does not stop to generate most of its glyphs and grow the cache
// textures. The glyphs stay cached after the texts go, and each costs the cache room for good: the capitals and
// the rarer signs come as texts need them. Each weight costs its own cache, so it lives with the chat screens,
// never before them (the sign-in card has no need of it).
Item {
    id: root

    readonly property var weights: [400, 500, 600, 700]
    readonly property string glyphs: "абвгдеёжзийклмнопрстуфхцчшщъыьэюяabcdefghijklmnopqrstuvwxyz0123456789"
        + ".,:;!?-–—«»()"
    property int step: 0

    // Drawn (an item out of the picture is still drawn), never seen.
    x: -100000
    width: 1
    height: 1

    Connections {
        target: root.Window.window
        enabled: root.step === 0
        function onFrameSwapped() { root.step = 1 }
    }

    Timer {
        interval: 60
        running: root.step > 0 && root.step <= root.weights.length
        repeat: true
        onTriggered: root.step++
    }

    Text {
        objectName: "glyphWarmupText"
        visible: root.step > 0 && root.step <= root.weights.length
        text: root.glyphs
        textFormat: Text.PlainText
        font: Style.ts(14, root.weights[Math.max(0, root.step - 1)] || 400)
    }
}
