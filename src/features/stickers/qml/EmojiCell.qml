import QtQuick
import Zelmor.Widgets

// One emoji of the panel: a tap picks it.
HoverButton {
    id: root
    property string glyph
    signal picked(string glyph)

    radius: 8
    hoverColor: ViewEnv.tokens.hover
    onTapped: root.picked(root.glyph)
    Text {
        text: root.glyph
        textFormat: Text.PlainText
        font.pixelSize: 23
    }
}
