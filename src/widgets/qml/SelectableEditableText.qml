import QtQuick
import Zelmor.Widgets

// The text-entry field: a bare editor whose every press focuses it. Password mode keeps it to one line.
Item {
    id: root
    property alias text: editor.text
    property bool password: false
    property int maxLines: 1
    property color textColor: ViewEnv.tokens.text
    property color selectionColor: ViewEnv.tokens.accentSoft
    property font font: Style.ts(14, 400)
    property string placeholder: ""
    property color placeholderColor: ViewEnv.tokens.faint
    // The name of the editor itself, for what looks it up (its focus and text are the editor's).
    property alias editorName: editor.objectName
    property bool autofocus: false
    property alias cursorDelegate: editor.cursorDelegate
    readonly property alias input: editor
    readonly property bool multiLine: maxLines > 1 && !password
    readonly property bool editing: editor.activeFocus
    readonly property real lineHeight: Math.round(font.pixelSize > 0 ? font.pixelSize * 1.25 : 15 * 1.25)
    signal edited(string text)
    signal submitted(string text)
    signal secondaryTapped(point windowPos)

    implicitHeight: lineHeight * (multiLine ? Math.min(maxLines, Math.max(1, editor.lineCount)) : 1)
    implicitWidth: 200

    function ensureFocus() { editor.forceActiveFocus() }

    Text {
        anchors.fill: editor
        visible: editor.text === "" && root.placeholder !== ""
        text: root.placeholder
        color: root.placeholderColor
        font: root.font
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }
    TextInput {
        id: editor
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        color: root.textColor
        selectionColor: root.selectionColor
        selectByMouse: true
        font: root.font
        echoMode: root.password ? TextInput.Password : TextInput.Normal
        inputMethodHints: root.password ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase) : Qt.ImhNone
        clip: true
        focus: root.autofocus
        onTextEdited: root.edited(text)
        onAccepted: root.submitted(text)
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: mouse => { root.ensureFocus(); root.secondaryTapped(mapToItem(null, mouse.x, mouse.y)) }
    }
}
