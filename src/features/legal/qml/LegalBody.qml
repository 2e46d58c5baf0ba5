import QtQuick
import Zelmor.Widgets

// The document's text, block by block, as plain paragraphs, headings and list items; the Markdown renderer
// of the news takes its place once it exists.
Column {
    id: root
    property var blocks: []
    spacing: 10
    Repeater {
        model: root.blocks
        delegate: Text {
            required property var modelData
            readonly property bool heading: modelData.kind === "heading"
            readonly property bool item: modelData.kind === "item"
            width: root.width
            leftPadding: item ? 16 : 0
            topPadding: heading && modelData.level > 1 ? 6 : 0
            text: (item ? "•  " : "") + modelData.text
            color: heading ? "#F4F1FF" : "#D9F4F1FF"
            font: Style.ts(heading ? (modelData.level <= 1 ? 22 : 17) : 14.5, heading ? 800 : 400)
            lineHeight: heading ? 1.15 : 1.45
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
        }
    }
}
