import QtQuick
import Zelmor.Widgets

// A one-line text field with a hint over its empty text, and an optional fixed prefix before the text.
Rectangle {
    id: root
    property alias text: edit.text
    // The longest text the service takes here (0: none); a paste is cut to it, a counter shows near it.
    property int maxLength: 0
    property string hint: ""
    property string prefix: ""
    signal accepted()
    signal edited()
    // The editor inside lost the focus (the box itself never holds it).
    signal focusLost()
    height: 42
    radius: 12
    color: ViewEnv.tokens.inputBg
    border.width: edit.activeFocus ? 1.5 : 1
    border.color: edit.activeFocus ? ViewEnv.tokens.accent : ViewEnv.tokens.borderHi
    Text {
        id: prefixText
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: root.prefix !== ""
        text: root.prefix
        textFormat: Text.PlainText
        font: edit.font
        color: ViewEnv.tokens.dim
    }
    TextInput {
        id: edit
        readonly property real lead: root.prefix !== "" ? prefixText.implicitWidth + 2 : 0
        x: 12 + lead
        width: parent.width - 24 - lead - (counter.visible ? counter.implicitWidth + 8 : 0)
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        font: Style.ts(14)
        color: ViewEnv.tokens.text
        selectByMouse: true
        onAccepted: root.accepted()
        onTextEdited: root.edited()
        onActiveFocusChanged: if (!activeFocus) root.focusLost()
    }
    Text {
        x: edit.x
        anchors.verticalCenter: parent.verticalCenter
        visible: edit.text === ""
        text: root.hint
        textFormat: Text.PlainText
        font: Style.ts(14)
        color: ViewEnv.tokens.faint
    }
    FieldLimit {
        id: limit
        field: edit
        limit: root.maxLength
        onTextPut: root.edited()
    }
    LimitCounter {
        id: counter
        objectName: root.objectName + "_counter"
        x: parent.width - implicitWidth - 12
        anchors.verticalCenter: parent.verticalCenter
        source: limit
    }
}
