import QtQuick
import Zelmor.Widgets

// A round button of the picture-in-picture frames: a dark disc with a white glyph.
HoverButton {
    id: btn
    property real size: 28
    property string glyph
    property string label
    width: size; height: size; radius: size / 2
    hoverColor: Qt.rgba(1, 1, 1, 0.18)
    Rectangle { anchors.fill: parent; radius: btn.size / 2; color: Qt.rgba(0, 0, 0, 0.4); z: -1 }
    Text { text: btn.glyph; color: "white"; font.pixelSize: btn.size * 0.45 }
    ToolTipLabel { text: btn.label.length > 0 ? ViewEnv.tr(btn.label, ViewEnv.localeRev) : ""; shown: btn.hovered }
}
