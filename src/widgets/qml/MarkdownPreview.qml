import QtQuick
import Zelmor.Widgets

// The short flattened preview of a Markdown text: one run of text cut with an ellipsis.
Text {
    property string markdown: ""
    property int lines: 4
    text: Markdown.preview(markdown)
    textFormat: Text.StyledText
    wrapMode: Text.Wrap
    maximumLineCount: lines
    elide: Text.ElideRight
    color: "#88FFFFFF"
    font: Style.mts(12.5)
    lineHeight: 1.5
}
