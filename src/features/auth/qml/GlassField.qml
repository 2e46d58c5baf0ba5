import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The single-line input of the auth screens: glass box, 1 px border the caller colours for valid or wrong input.
Rectangle {
    id: root
    property alias text: field.text
    property string hint: ""
    property string icon: ""
    // What a screen reader calls the field; the sample in the hint is its description.
    property string label: ""
    property bool obscure: false
    property color borderColor: "#1FFFFFFF"
    // The longest text the service takes here (0: none); a paste is cut to it and says so below the box.
    property int maxLength: 0
    default property alias suffix: suffixSlot.data
    signal edited(string text)
    signal submitted()

    function focusInput() { field.ensureFocus() }

    implicitWidth: 320
    implicitHeight: 52
    radius: 15
    color: "#0FFFFFFF"
    border.width: 1
    border.color: root.borderColor

    Text {
        id: leading
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: root.icon !== ""
        // The icon font's glyphs are square: a fixed width, so a late font load cannot loop the layout.
        width: visible ? 18 : 0
        horizontalAlignment: Text.AlignHCenter
        text: root.icon
        textFormat: Text.PlainText
        font.family: "lucide"
        font.pixelSize: 18
        color: "#80F4F1FF"
    }
    SelectableEditableText {
        id: field
        anchors.left: leading.right
        anchors.right: suffixSlot.left
        anchors.leftMargin: leading.visible ? 11 : 16
        anchors.rightMargin: (suffixSlot.width > 0 ? 10 : 0) + (counter.visible ? counter.implicitWidth + 8 : 0)
        anchors.verticalCenter: parent.verticalCenter
        password: root.obscure
        accessibleName: root.label
        accessibleDescription: root.hint
        textColor: "#F4F1FF"
        selectionColor: "#407C5CFF"
        font: Style.ts(15, 400)
        // The caret blinks on the card's beat, in step with the title's wave, not on a timer of its own; it
        // comes back lit after each edit.
        cursorDelegate: Rectangle {
            objectName: "fieldCaret"
            width: 1.5
            color: "#F4F1FF"
            visible: field.editing && caretBlink.progress < 0.5
        }
        onEdited: (text) => { caretBlink.restart(); root.edited(text) }
        onSubmitted: root.submitted()
        onEditingChanged: caretBlink.restart()
    }
    MotionPhase {
        id: caretBlink
        periodMs: 1000
        running: field.editing && root.Window.active && root.Window.visibility !== Window.Minimized
                 && root.Window.visibility !== Window.Hidden
    }
    // The hint types itself out over the empty input while it has no focus, on the card's beat; it stands
    // still while the window is away or without the focus.
    HintTypewriter {
        id: typewriter
        hint: root.hint
        focused: field.editing
        running: hintLayer.visible && root.Window.active && root.Window.visibility !== Window.Minimized
                 && root.Window.visibility !== Window.Hidden
    }
    Row {
        id: hintLayer
        objectName: "typedHint"
        anchors.left: field.left
        anchors.right: field.right
        anchors.verticalCenter: parent.verticalCenter
        visible: !field.editing && field.text === ""
        Text {
            objectName: "typedHintText"
            width: Math.min(implicitWidth, parent.width - caret.width)
            text: typewriter.shownHint
            textFormat: Text.PlainText
            color: "#80F4F1FF"
            font: Style.ts(15, 400)
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            id: caret
            objectName: "typedHintCaret"
            visible: typewriter.shownHint !== ""
            opacity: typewriter.caretLit ? 1 : 0
            text: "|"
            color: "#80F4F1FF"
            font: Style.ts(15, 400)
        }
    }
    Item {
        id: suffixSlot
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
    FieldLimit {
        id: limit
        field: field.input
        limit: root.maxLength
        onTextPut: root.edited(field.text)
    }
    // Inside the box before the suffix, near the limit or after a cut paste.
    LimitCounter {
        id: counter
        objectName: root.objectName + "_counter"
        anchors.right: suffixSlot.left
        anchors.rightMargin: suffixSlot.width > 0 ? 10 : 0
        anchors.verticalCenter: parent.verticalCenter
        source: limit
    }
}
