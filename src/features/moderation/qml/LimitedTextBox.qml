import QtQuick
import Zelmor.Widgets

// A multi-line field of the moderation screens: `minLines` to `maxLines` visible lines, then it scrolls inside
// its box (a long text never runs over what follows), at most `maxLength` characters as the service counts them,
// and under the text the counter (always with `counterAlways`, else near the limit) or the notice of a cut paste.
Rectangle {
    id: root
    property alias edit: edit
    property alias text: edit.text
    property string hint: ""
    property int maxLength: 0
    property bool counterAlways: false
    property int minLines: 2
    property int maxLines: 4
    readonly property real lineHeight: metrics.height

    readonly property real pads: edit.topPadding + edit.bottomPadding
    implicitHeight: Math.max(minLines * lineHeight + pads, Math.min(maxLines * lineHeight + pads, edit.implicitHeight))
    radius: 10
    color: ViewEnv.tokens.fieldBg

    FontMetrics { id: metrics; font: edit.font }
    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: edit.height
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        TextEdit {
            id: edit
            width: flick.width
            // The whole box takes the click, not only the typed lines.
            height: Math.max(implicitHeight, flick.height)
            padding: 10
            // The counter's line under the text, so no line runs under it at the end.
            bottomPadding: counter.visible ? counter.height + 10 : 10
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            color: ViewEnv.tokens.text
            selectByMouse: true
            // The caret stays in sight while the text grows past the box.
            onCursorRectangleChanged: flick.contentY = Math.max(0, Math.min(cursorRectangle.y, Math.max(flick.contentY, cursorRectangle.y + cursorRectangle.height + bottomPadding - flick.height)))
        }
    }
    FieldLimit {
        id: limit
        field: root.maxLength > 0 ? edit : null
        limit: root.maxLength
    }
    Text {
        x: 10
        y: 10
        visible: edit.text === ""
        text: root.hint
        textFormat: Text.PlainText
        color: ViewEnv.tokens.faint
    }
    Text {
        id: counter
        objectName: "limitCounter"
        visible: root.maxLength > 0 && (root.counterAlways || limit.nearLimit || limit.notice !== "")
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        text: limit.notice !== "" ? limit.notice : limit.count + " / " + root.maxLength
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: limit.warn ? "#E5484D" : ViewEnv.tokens.faint
    }
}
