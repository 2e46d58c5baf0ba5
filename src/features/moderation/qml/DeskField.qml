import QtQuick
import Zelmor.Widgets

// A multi-line text field of the staff desk: a hint, two to four visible lines, the hover fill, and a counter
// with a hard limit when `maxLength` is above 0.
Rectangle {
    id: root
    property string hint: ""
    property int maxLength: 0
    property string text: ""
    property int minLines: 2
    property int maxLines: 4
    signal edited(string text)

    readonly property real lineHeight: metrics.height
    implicitHeight: Math.max(minLines * lineHeight, Math.min(maxLines * lineHeight, edit.implicitHeight)) + 24
    radius: 10
    color: ViewEnv.tokens.hover

    FontMetrics { id: metrics; font: edit.font }
    TextEdit {
        id: edit
        x: 10
        y: 8
        width: parent.width - 20
        // The whole box takes the click, not only the typed lines.
        height: Math.max(implicitHeight, parent.height - 16)
        text: root.text
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        color: ViewEnv.tokens.text
        selectByMouse: true
        onTextChanged: {
            if (root.maxLength > 0 && text.length > root.maxLength) {
                const pos = cursorPosition
                text = text.slice(0, root.maxLength)
                cursorPosition = Math.min(pos, text.length)
                return
            }
            if (text !== root.text)
                root.edited(text)
        }
    }
    Text {
        x: 10
        y: 8
        visible: edit.text === ""
        text: root.hint
        textFormat: Text.PlainText
        color: ViewEnv.tokens.faint
    }
    Text {
        visible: root.maxLength > 0
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        text: edit.text.length + " / " + root.maxLength
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: ViewEnv.tokens.faint
    }
}
