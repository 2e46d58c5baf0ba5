import QtQuick
import Zelmor.Widgets

// The format marks over the field. A mark acts on the press, and the bar never takes focus, so the field
// keeps its focus and selection.
GlassCapsule {
    id: root
    signal marked(string open, string close)

    fullWidth: true
    capsuleHeight: 42
    radius: 20

    ListView {
        x: 4
        width: parent.width - 8
        height: parent.height
        orientation: ListView.Horizontal
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: [["B", "**", "**"], ["I", "*", "*"], ["U", "__", "__"], ["S", "~~", "~~"], ["◍", "||", "||"],
            ["</>", "`", "`"], ["🔗", "[", "](url)"]]
        delegate: TapFill {
            id: mark
            required property var modelData
            objectName: "formatMark_" + modelData[0]
            width: 36
            height: 34
            y: 4
            radius: 12
            pressedColor: MobileTokens.onGlass(ViewEnv.tokens)
            onTapDown: root.marked(modelData[1], modelData[2])
            Text {
                text: mark.modelData[0]
                textFormat: Text.PlainText
                color: ViewEnv.tokens.text
                font: Style.ts(13.5, 600)
            }
        }
    }
}
