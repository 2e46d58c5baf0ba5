import QtQuick
import Zelmor.Widgets

// A one-line text field with a hint over its empty text.
Rectangle {
    id: root
    property alias text: edit.text
    property string hint: ""
    signal accepted()
    height: 42
    radius: 12
    color: ViewEnv.tokens.inputBg
    border.width: edit.activeFocus ? 1.5 : 1
    border.color: edit.activeFocus ? ViewEnv.tokens.accent : ViewEnv.tokens.borderHi
    TextInput {
        id: edit
        x: 12
        width: parent.width - 24
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        font: Style.ts(14)
        color: ViewEnv.tokens.text
        selectByMouse: true
        onAccepted: root.accepted()
    }
    Text {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: edit.text === ""
        text: root.hint
        textFormat: Text.PlainText
        font: Style.ts(14)
        color: ViewEnv.tokens.faint
    }
}
