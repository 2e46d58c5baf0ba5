import QtQuick
import Zelmor.Widgets

// The failure text of the controller (or the card's own), below the inputs.
Text {
    property string message: ""
    visible: message !== ""
    text: message
    color: "#FF6B81"
    font: Style.ts(13, 500)
    wrapMode: Text.WordWrap
    textFormat: Text.PlainText
}
