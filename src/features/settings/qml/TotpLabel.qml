import QtQuick
import Zelmor.Widgets

// A small bold label of the two-factor dialog.
Text {
    // Whole pixels, so what stands below it does too.
    height: Math.ceil(implicitHeight)
    textFormat: Text.PlainText
    font: Style.ts(11, 700, 0.6)
    color: ViewEnv.tokens.faint
}
