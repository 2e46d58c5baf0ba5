import QtQuick
import Zelmor.Widgets

// The text-entry field: a bare editor whose every press focuses it. One line by default; with more lines
// allowed it wraps and grows from one line up to that many, then scrolls to follow the caret. Password
// mode keeps it to one line.
Item {
    id: root
    // The one-line input holds the text in both modes (a multi-line field keeps it equal to what it
    // shows), so a binding on it survives typing as it does with a bare input.
    property alias text: editor.text
    property bool password: false
    property int maxLines: 1
    property color textColor: ViewEnv.tokens.text
    property color selectionColor: ViewEnv.tokens.accentSoft
    property font font: Style.ts(14, 400)
    property string placeholder: ""
    property color placeholderColor: ViewEnv.tokens.faint
    // The name of the editor in use, for what looks it up (its focus and text are the editor's).
    property string editorName: ""
    // The name of the scrolling box of a multi-line field, and of the placeholder.
    property string scrollerName: ""
    property alias placeholderName: placeholderText.objectName
    // Keeps the selection shown while the focus is elsewhere (a multi-line field's format bar acts on it).
    property bool persistentSelection: false
    property bool autofocus: false
    // What a screen reader calls the field; its placeholder, when it has none, and always its description.
    property string accessibleName: ""
    property string accessibleDescription: placeholder
    property Component cursorDelegate: null
    readonly property bool multiLine: maxLines > 1 && !password
    // The editor in use: a one-line input, or the wrapping editor of a multi-line field.
    readonly property Item input: multiLine ? editArea : editor
    readonly property alias area: editArea
    readonly property alias scroller: scrollBox
    readonly property bool editing: input.activeFocus
    readonly property real lineHeight: multiLine ? areaLineHeight : Math.round(font.pixelSize > 0 ? font.pixelSize * 1.25 : 15 * 1.25)
    // A wrapped line's height as laid out (the font's own height rounds up past it).
    readonly property real areaLineHeight: editArea.lineCount > 0 ? editArea.contentHeight / editArea.lineCount : Math.ceil(metrics.height)
    signal edited(string text)
    signal submitted(string text)
    signal secondaryTapped(point windowPos)
    // A key-down in a multi-line field; a handler that takes the key sets the event's accepted.
    signal keyPressed(var event)

    implicitHeight: multiLine ? Math.min(editArea.implicitHeight, maxLines * areaLineHeight) : lineHeight
    implicitWidth: 200

    function ensureFocus() { input.forceActiveFocus() }

    Component.onCompleted: if (multiLine && editArea.text !== editor.text) editArea.text = editor.text

    FontMetrics {
        id: metrics
        font: root.font
    }
    Text {
        id: placeholderText
        anchors.fill: root.multiLine ? scrollBox : editor
        visible: root.text === "" && root.placeholder !== ""
        text: root.placeholder
        color: root.placeholderColor
        font: root.font
        textFormat: Text.PlainText
        elide: Text.ElideRight
        Accessible.ignored: true // the field's own description says it
    }
    TextInput {
        id: editor
        objectName: root.multiLine ? "" : root.editorName
        visible: !root.multiLine
        enabled: !root.multiLine
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        color: root.textColor
        selectionColor: root.selectionColor
        selectByMouse: true
        font: root.font
        cursorDelegate: root.cursorDelegate
        echoMode: root.password ? TextInput.Password : TextInput.Normal
        inputMethodHints: root.password ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase) : Qt.ImhNone
        clip: true
        focus: root.autofocus && !root.multiLine
        activeFocusOnTab: !root.multiLine && root.visible
        Accessible.role: Accessible.EditableText
        Accessible.name: root.accessibleName !== "" ? root.accessibleName : root.accessibleDescription
        Accessible.description: root.accessibleDescription
        Accessible.passwordEdit: root.password
        // Hidden under a multi-line field, where it must not cut what the field holds.
        maximumLength: root.multiLine ? 2147483647 : 32767
        onTextChanged: if (root.multiLine && editArea.text !== text) editArea.text = text
        onTextEdited: root.edited(text)
        onAccepted: root.submitted(text)
    }
    Flickable {
        id: scrollBox
        objectName: root.multiLine ? root.scrollerName : ""
        visible: root.multiLine
        enabled: root.multiLine
        width: parent.width
        height: root.multiLine ? parent.height : 0
        anchors.verticalCenter: parent.verticalCenter
        contentWidth: width
        contentHeight: editArea.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        function follow(r) { if (contentY > r.y) contentY = r.y; else if (contentY + height < r.y + r.height) contentY = r.y + r.height - height }
        TextEdit {
            id: editArea
            objectName: root.multiLine ? root.editorName : ""
            width: scrollBox.width
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            selectByMouse: true
            persistentSelection: root.persistentSelection
            color: root.textColor
            selectionColor: root.selectionColor
            selectedTextColor: root.textColor
            cursorDelegate: root.cursorDelegate
            font: root.font
            focus: root.autofocus && root.multiLine
            activeFocusOnTab: root.multiLine && root.visible
            Accessible.role: Accessible.EditableText
            Accessible.name: root.accessibleName !== "" ? root.accessibleName : root.accessibleDescription
            Accessible.description: root.accessibleDescription
            Accessible.multiLine: true
            Keys.onPressed: e => { e.accepted = false; root.keyPressed(e) }
            // Tab leaves the field for the next control, as Shift+Tab does for the one before; it types no tab.
            Keys.onTabPressed: e => { const next = editArea.nextItemInFocusChain(true); if (next) next.forceActiveFocus(Qt.TabFocusReason) }
            onCursorRectangleChanged: scrollBox.follow(cursorRectangle)
            onTextChanged: {
                if (!root.multiLine || editor.text === text)
                    return
                editor.text = text
                root.edited(text)
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: mouse => { root.ensureFocus(); root.secondaryTapped(mapToItem(null, mouse.x, mouse.y)) }
    }
}
