import QtQuick
import Zelmor.Widgets

// A text field of the profile editor in a rounded box framed in the accent colour while focused; its hint
// shows while it is empty.
Rectangle {
    id: root
    property string text: ""
    property string hint: ""
    property string prefix: ""
    property int lines: 1
    // The longest text the service takes here (0: none); a paste is cut to it, a counter shows near it.
    property int maxLength: 0
    signal edited(string value)
    width: parent ? parent.width : 0
    height: Math.max(40, input.contentHeight + 20) + (counter.visible ? counter.height + 2 : 0)
    radius: 12
    color: ViewEnv.tokens.inputBg
    border.width: input.activeFocus ? 1.5 : 1
    border.color: input.activeFocus ? ViewEnv.tokens.accent : ViewEnv.tokens.borderHi
    Text {
        id: prefixText
        visible: root.prefix !== ""
        x: 12
        y: 10
        text: root.prefix
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: ViewEnv.tokens.dim
    }
    TextEdit {
        id: input
        textFormat: TextEdit.PlainText
        x: root.prefix !== "" ? prefixText.x + prefixText.implicitWidth + 2 : 12
        y: 10
        width: root.width - x - 12
        height: Math.min(contentHeight, root.lines * 20)
        text: root.text
        font.pixelSize: 14
        color: ViewEnv.tokens.text
        wrapMode: root.lines > 1 ? TextEdit.Wrap : TextEdit.NoWrap
        clip: true
        selectByMouse: true
        selectionColor: Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.28)
        onTextChanged: {
            if (root.lines === 1 && text.indexOf("\n") >= 0) {
                text = text.replace(/\n/g, "")
                return
            }
            if (text !== root.text)
                root.edited(text)
        }
        Text {
            visible: input.text === ""
            text: root.hint
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: ViewEnv.tokens.faint
        }
    }
    FieldLimit {
        id: limit
        field: input
        limit: root.maxLength
    }
    LimitCounter {
        id: counter
        objectName: root.objectName + "_counter"
        x: 12
        y: input.y + input.height + 6
        width: root.width - 24
        horizontalAlignment: Text.AlignRight
        source: limit
    }
}
