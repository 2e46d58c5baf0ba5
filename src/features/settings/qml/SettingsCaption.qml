import QtQuick
import Zelmor.Widgets

// A group caption: the translated text upper-cased, small and faint.
Item {
    property string text: ""
    width: parent ? parent.width : 0
    implicitHeight: 18 + label.implicitHeight + 4
    Text {
        id: label
        y: 18
        width: parent.width
        text: ViewEnv.tr(parent.text, ViewEnv.localeRev).toUpperCase()
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 2
        color: ViewEnv.tokens.faint
    }
}
