import QtQuick
import Zelmor.Widgets

// A group caption of the appearance page: small, bold, in the accent text colour.
Item {
    id: root
    property string text: ""
    property real topGap: 22
    width: parent ? parent.width : 0
    implicitHeight: topGap + label.implicitHeight + 10
    Text {
        id: label
        y: root.topGap
        width: parent.width
        text: root.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Style.ts(12.5, 700, 0.2)
        color: ViewEnv.tokens.accentText
    }
}
