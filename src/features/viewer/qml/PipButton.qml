import QtQuick
import Zelmor.Widgets

// A round button of the picture-in-picture frames: a dark disc with a white glyph.
ViewerHoverBox {
    id: btn
    property real size: 28
    property string glyph
    property string label
    width: size; height: size; radius: size / 2
    fill: Qt.rgba(0, 0, 0, 0.4)
    hoverFill: Qt.rgba(1, 1, 1, 0.18)
    tip: label.length > 0 ? ViewEnv.tr(label, ViewEnv.localeRev) : ""
    Text { textFormat: Text.PlainText; text: btn.glyph; color: "white"; font.pixelSize: Math.round(btn.size * 0.45) }
}
