import QtQuick
import Zelmor.Widgets

// A framed text field: accent border while focused, the hint over an empty field, an optional prefix. One
// line below two minimum lines, else at least that many lines growing to six.
Rectangle {
    id: root
    property alias text: edit.text
    property string hint: ""
    property string prefix: ""
    property int minLines: 1
    property real fontSize: 13.5
    // The longest text the service takes here (0: none); a paste is cut to it, a counter shows near it.
    property int maxLength: 0
    readonly property bool focused: edit.activeFocus
    readonly property real lineHeight: metrics.height

    implicitWidth: 320
    implicitHeight: Math.max(minLines < 2 ? lineHeight : lineHeight * minLines,
                             Math.min(edit.contentHeight, lineHeight * 6)) + 20
                    + (counter.visible ? counter.implicitHeight + 2 : 0)
    radius: 12
    color: ViewEnv.tokens.inputBg
    border.width: focused ? 1.5 : 1
    border.color: focused ? ViewEnv.tokens.accent : ViewEnv.tokens.borderHi

    MouseArea { anchors.fill: parent; property bool accessibleControl: false; onClicked: edit.forceActiveFocus() } // the frame around the text

    FontMetrics {
        id: metrics
        font: Style.ts(root.fontSize)
    }
    Text {
        id: prefixText
        x: 12
        y: 10
        visible: root.prefix !== ""
        width: visible ? implicitWidth + 2 : 0
        text: root.prefix
        textFormat: Text.PlainText
        font: Style.ts(13.5, 600)
        color: ViewEnv.tokens.dim
    }
    Flickable {
        id: flick
        x: 12 + prefixText.width
        y: 10
        width: root.width - x - 12
        height: root.height - 20 - (counter.visible ? counter.implicitHeight + 2 : 0)
        contentHeight: edit.contentHeight
        contentWidth: width
        clip: true
        interactive: contentHeight > height
        TextEdit {
            id: edit
            width: flick.width
            wrapMode: root.minLines < 2 ? TextEdit.NoWrap : TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font: Style.ts(root.fontSize)
            color: ViewEnv.tokens.text
            cursorDelegate: Rectangle { width: 1.5; color: ViewEnv.tokens.accent }
            Keys.onReturnPressed: event => { event.accepted = root.minLines < 2 }
            Keys.onEnterPressed: event => { event.accepted = root.minLines < 2 }
        }
    }
    Text {
        x: flick.x
        y: flick.y
        visible: edit.text === ""
        text: root.hint
        textFormat: Text.PlainText
        font: Style.ts(root.fontSize)
        color: ViewEnv.tokens.faint
    }
    FieldLimit {
        id: limit
        field: edit
        limit: root.maxLength
    }
    LimitCounter {
        id: counter
        objectName: root.objectName + "_counter"
        x: root.width - implicitWidth - 12
        y: root.height - implicitHeight - 6
        source: limit
    }
}
