import QtQuick
import Zelmor.Widgets

// A section caption of the appearance page: small bold capitals in the accent text colour.
Item {
    property alias text: label.text
    width: parent ? parent.width : 0
    height: Math.ceil(label.height) + 12 + 8
    Text {
        id: label
        y: 20
        textFormat: Text.PlainText
        font: Style.mts(12, 700, 0.6)
        color: ViewEnv.tokens.accentText
    }
}
