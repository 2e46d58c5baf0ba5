import QtQuick
import Zelmor.Widgets

// Title and subtitle of a card step.
Column {
    id: root
    property string title: ""
    property string subtitle: ""
    spacing: 8
    Text {
        width: root.width
        text: root.title
        textFormat: Text.PlainText
        color: "#F4F1FF"
        font: Style.ts(24, 800)
        horizontalAlignment: Text.AlignHCenter
    }
    Text {
        width: root.width
        text: root.subtitle
        color: "#8CF4F1FF"
        font: Style.ts(13, 400)
        lineHeight: 1.4
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
}
