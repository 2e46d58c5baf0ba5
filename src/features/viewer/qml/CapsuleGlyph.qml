import QtQuick
import Zelmor.Widgets

// A glyph button of the capsule: the glyph and a small margin, the whole box tappable.
Item {
    id: glyph
    property alias text: label.text
    // What a screen reader calls it: the glyph says it to the eye only.
    property string label: ""
    property color color: ViewEnv.tokens.dim
    signal tapped()
    width: 26
    height: parent ? parent.height : 26
    Text { id: label; anchors.centerIn: parent; color: glyph.color; font.pixelSize: 13 }
    ControlArea { accessibleName: glyph.label; anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: glyph.tapped() }
}
