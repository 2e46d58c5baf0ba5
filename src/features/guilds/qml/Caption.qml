import QtQuick
import Zelmor.Widgets

// A field's caption: upper case, small, bold, faint.
Text {
    textFormat: Text.PlainText
    font.pixelSize: 11
    font.weight: Font.Bold
    font.letterSpacing: 0.7
    font.capitalization: Font.AllUppercase
    color: ViewEnv.tokens.faint
}
