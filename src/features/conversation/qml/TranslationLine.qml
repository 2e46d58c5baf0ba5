import QtQuick
import Zelmor.Widgets

// The one line under a text about its translation: dots while it loads, the translation with its note, or
// the failure.
Column {
    id: line
    property int phase: 0 // 1 loading, 2 shown, 3 failed
    property string text: ""
    property string note: ""
    property color color: "white"
    property real fontScale: 1
    property real maxWidth: 400

    topPadding: 4
    TranscribeDots {
        visible: line.phase === 1
        color: line.color
        opacity: 0.6
    }
    Text {
        objectName: "translationText"
        visible: line.phase >= 2
        width: Math.min(implicitWidth, line.maxWidth)
        text: line.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Style.ts(line.phase === 3 ? 11.5 * line.fontScale : 12.5 * line.fontScale)
        lineHeight: 1.4
        color: line.phase === 3 ? "#FF6B7E" : line.color
        opacity: line.phase === 3 ? 1 : 0.78
    }
    Text {
        visible: line.phase === 2
        topPadding: 2
        text: line.note
        textFormat: Text.PlainText
        font: Style.ts(10.5 * line.fontScale)
        color: line.color
        opacity: 0.5
    }
}
