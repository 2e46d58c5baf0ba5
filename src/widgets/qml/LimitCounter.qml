import QtQuick
import Zelmor.Widgets

// A field's counter near its limit, or the notice that a paste was cut.
Text {
    property FieldLimit source: null
    visible: source !== null && (source.notice !== "" || source.nearLimit)
    text: source === null ? "" : source.notice !== "" ? source.notice : source.counterText
    textFormat: Text.PlainText
    font: Style.ts(11)
    color: source !== null && source.warn ? "#E5484D" : ViewEnv.tokens.dim
}
