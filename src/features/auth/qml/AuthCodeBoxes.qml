import QtQuick
import Zelmor.Widgets

// Six boxes over one hidden input; the owner filters what enters (digits only, at most six).
Item {
    id: root
    property int length: 6
    property alias text: input.text
    signal edited(string text)
    signal submitted()

    function openKeyboard() {
        input.forceActiveFocus()
        Qt.inputMethod.show()
    }

    implicitWidth: length * 48 + (length - 1) * 10
    implicitHeight: 56

    Row {
        anchors.centerIn: parent
        spacing: 10
        Repeater {
            model: root.length
            delegate: Rectangle {
                required property int index
                readonly property bool active: input.activeFocus && index === input.text.length
                readonly property bool filled: index < input.text.length
                width: 48
                height: 56
                radius: 14
                color: "#0FFFFFFF"
                border.width: active ? 1.5 : 1
                border.color: active ? "#8034C759" : (filled ? "#33FFFFFF" : "#1FFFFFFF")
                Behavior on border.color { ColorAnimation { duration: 150 } }
                Text {
                    anchors.centerIn: parent
                    text: input.text.charAt(parent.index)
                    textFormat: Text.PlainText
                    color: "#F4F1FF"
                    font: Style.ts(22, 700)
                }
            }
        }
    }
    TextInput {
        id: input
        objectName: "authCodeInput"
        anchors.fill: parent
        color: "transparent"
        selectionColor: "transparent"
        selectedTextColor: "transparent"
        cursorDelegate: Item {}
        selectByMouse: false
        inputMethodHints: Qt.ImhDigitsOnly
        focus: true
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: ViewEnv.tr("Код", ViewEnv.localeRev)
        Accessible.description: ViewEnv.tr("Мы отправили 6-значный код на вашу почту", ViewEnv.localeRev)
        onTextEdited: root.edited(text)
        onAccepted: root.submitted()
    }
    MouseArea {
        anchors.fill: parent
        onPressed: root.openKeyboard()
    }
}
