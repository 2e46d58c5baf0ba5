import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// The emoji page: while searching, a flat grid of the matches; otherwise the blocks, recents first.
Item {
    id: root
    property StickerPanelModel model: null
    readonly property string query: model ? model.query.trim() : ""
    readonly property real cell: Math.floor(width / 8)
    signal picked(string glyph)

    GridView {
        objectName: "emojiResults"
        anchors.fill: parent
        visible: root.query !== ""
        cellWidth: root.cell
        cellHeight: root.cell
        model: root.model ? root.model.emojiResults : []
        delegate: EmojiCell {
            required property string modelData
            glyph: modelData
            width: root.cell
            height: root.cell
            onPicked: g => root.picked(g)
        }
    }
    Text {
        visible: root.query !== "" && root.model.emojiResults.length === 0
        anchors.centerIn: parent
        text: ViewEnv.tr("Ничего не найдено", ViewEnv.localeRev)
        color: ViewEnv.tokens.dim
        font: Style.ts(13)
    }
    ListView {
        objectName: "emojiBlocks"
        anchors.fill: parent
        visible: root.query === ""
        clip: true
        model: root.model ? root.model.emojiBlocks : []
        cacheBuffer: 400
        delegate: Column {
            required property var modelData
            width: ListView.view.width
            Text {
                text: modelData.label.toUpperCase()
                textFormat: Text.PlainText
                color: ViewEnv.tokens.faint
                font: Style.ts(11, 700)
                topPadding: 6
                bottomPadding: 4
            }
            Flow {
                width: parent.width
                Repeater {
                    model: modelData.glyphs
                    EmojiCell {
                        required property string modelData
                        glyph: modelData
                        width: root.cell
                        height: root.cell
                        onPicked: g => root.picked(g)
                    }
                }
            }
        }
    }
}
