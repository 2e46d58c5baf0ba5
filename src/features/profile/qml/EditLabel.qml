import QtQuick
import Zelmor.Widgets

// A small capital label above a field of the profile editor.
Text {
    textFormat: Text.PlainText
    font: Style.ts(11, 700, 0.6)
    color: ViewEnv.tokens.faint
}
