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
        color: "#F4F1FF"
        font: Style.ts(24, 700)
        horizontalAlignment: Text.AlignHCenter
    }
    Text {
        width: root.width
        text: root.subtitle
        color: "#99F4F1FF"
        font: Style.ts(14, 400)
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
}
