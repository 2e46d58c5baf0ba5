import QtQuick
import Zelmor.Widgets

// The failure text of the controller (or the card's own), below the inputs.
Text {
    property string message: ""
    visible: message !== ""
    text: message
    color: "#FF6B6B"
    font: Style.ts(13, 400)
    lineHeight: 1.3
    wrapMode: Text.WordWrap
    textFormat: Text.PlainText
}
