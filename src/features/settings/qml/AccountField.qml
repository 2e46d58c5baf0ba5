import QtQuick
import Zelmor.Widgets

// A field of the account pages: a small dim label above a borderless input with a thin bottom line; two or
// more lines make it multi-line, `secret` hides the input.
Column {
    id: root
    property string label: ""
    property string text: ""
    property int lines: 1
    property bool secret: false
    // The longest text the service takes here (0: none); a paste is cut to it, a counter shows near it.
    property int maxLength: 0
    readonly property alias input: edit
    signal edited(string value)
    width: parent ? parent.width : 0
    spacing: 4
    topPadding: 8
    Text {
        text: root.label
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ViewEnv.tokens.dim
    }
    FieldLimit {
        id: limit
        field: edit
        limit: root.secret ? 0 : root.maxLength
    }
    Item {
        width: root.width
        height: Math.max(26, Math.min(edit.contentHeight, root.lines * 20)) + 8
        TextEdit {
            id: edit
            textFormat: TextEdit.PlainText
            // Only the shown input carries the field's name.
            objectName: root.secret ? "" : root.objectName + "_input"
            visible: !root.secret
            width: parent.width
            height: parent.height - 8
            text: root.text
            font.pixelSize: 15
            color: ViewEnv.tokens.text
            wrapMode: root.lines > 1 ? TextEdit.Wrap : TextEdit.NoWrap
            clip: true
            selectByMouse: true
            onTextChanged: {
                if (root.lines === 1 && text.indexOf("\n") >= 0) {
                    text = text.replace(/\n/g, "")
                    return
                }
                if (text !== root.text)
                    root.edited(text)
            }
        }
        TextInput {
            id: hidden
            objectName: root.secret ? root.objectName + "_input" : ""
            visible: root.secret
            width: parent.width
            height: parent.height - 8
            echoMode: TextInput.Password
            passwordCharacter: "•"
            font.pixelSize: 15
            color: ViewEnv.tokens.text
            clip: true
            onTextChanged: if (text !== root.text) root.edited(text)
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: ViewEnv.tokens.border
        }
    }
    LimitCounter {
        objectName: root.objectName + "_counter"
        width: root.width
        horizontalAlignment: Text.AlignRight
        source: limit
    }
}
