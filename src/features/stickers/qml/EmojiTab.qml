import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Stickers

// The emoji page: while searching, a flat grid of the matches; otherwise the blocks, recents first, as one list
// of captions and rows of eight glyphs, so only the rows near the screen exist. A glyph row is one pointer
// area over plain glyphs: the glyph under the pointer lights up and a tap picks it. For the keyboard the page is
// one Tab stop with a current glyph: arrows move it, Enter and Space pick it.
Item {
    id: root
    property StickerPanelModel model: null
    readonly property string query: model ? model.query.trim() : ""
    readonly property real cell: Math.floor(width / 8)
    signal picked(string glyph)

    // The matches are one Tab stop as well: the keys go to the current glyph (its ring shows), arrows move it, Enter
    // and Space pick it.
    GridView {
        id: results
        objectName: "emojiResults"
        readonly property string current: currentItem ? currentItem.glyph : ""
        anchors.fill: parent
        visible: root.query !== ""
        cellWidth: root.cell
        cellHeight: root.cell
        activeFocusOnTab: visible && count > 0
        Accessible.role: Accessible.Table
        Accessible.name: results.current !== "" ? results.current : ViewEnv.tr("Эмодзи", ViewEnv.localeRev)
        Accessible.focusable: true
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
        Keys.onReturnPressed: if (results.current !== "") root.picked(results.current)
        Keys.onEnterPressed: if (results.current !== "") root.picked(results.current)
        Keys.onSpacePressed: if (results.current !== "") root.picked(results.current)
        model: root.model ? root.model.emojiResults : []
        delegate: EmojiCell {
            required property string modelData
            glyph: modelData
            width: root.cell
            height: root.cell
            activeFocusOnTab: false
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
        id: blocks
        objectName: "emojiBlocks"
        // The keyboard's current glyph: column x of row y.
        property point cell: Qt.point(-1, -1)
        readonly property string current: root.model && blocks.cell.y >= 0 ? root.model.emojiRows.glyphAt(blocks.cell) : ""
        anchors.fill: parent
        visible: root.query === ""
        clip: true
        activeFocusOnTab: visible
        // The page keeps the keys itself (a current row would take them): the current glyph is `cell`.
        currentIndex: -1
        keyNavigationEnabled: false
        Accessible.role: Accessible.Table
        Accessible.name: blocks.current !== "" ? blocks.current : ViewEnv.tr("Эмодзи", ViewEnv.localeRev)
        Accessible.focusable: true
        onActiveFocusChanged: if (activeFocus) blocks.move(0, 0)
        Keys.onLeftPressed: blocks.move(-1, 0)
        Keys.onRightPressed: blocks.move(1, 0)
        Keys.onUpPressed: blocks.move(0, -1)
        Keys.onDownPressed: blocks.move(0, 1)
        Keys.onReturnPressed: if (blocks.current !== "") root.picked(blocks.current)
        Keys.onEnterPressed: if (blocks.current !== "") root.picked(blocks.current)
        Keys.onSpacePressed: if (blocks.current !== "") root.picked(blocks.current)
        function move(dx, dy) {
            blocks.cell = root.model.emojiRows.step(blocks.cell, dx, dy)
            if (blocks.cell.y >= 0)
                blocks.positionViewAtIndex(blocks.cell.y, ListView.Contain)
        }
        // Rows are as tall as a cell: before the page has its width they would all be empty and all be built.
        model: root.model && root.cell > 0 ? root.model.emojiRows : null
        cacheBuffer: 400
        delegate: Item {
            id: row
            required property int index
            required property int kind
            required property string text
            required property var glyphs
            width: ListView.view.width
            height: kind === EmojiRowsModel.Caption ? caption.implicitHeight : root.cell

            Text {
                id: caption
                visible: row.kind === EmojiRowsModel.Caption
                text: row.text
                textFormat: Text.PlainText
                color: ViewEnv.tokens.faint
                font: Style.ts(11, 700)
                topPadding: 6
                bottomPadding: 4
            }
            // The keyboard's current glyph in the accent, shown while the page has the keys.
            Rectangle {
                objectName: "emojiCurrent"
                visible: blocks.activeFocus && blocks.cell.y === row.index
                x: blocks.cell.x * root.cell
                width: root.cell
                height: root.cell
                radius: 8
                color: "transparent"
                border.width: 2
                border.color: ViewEnv.tokens.accent
            }
            Rectangle {
                visible: area.containsMouse
                x: area.at * root.cell
                width: root.cell
                height: root.cell
                radius: 8
                color: ViewEnv.tokens.hover
            }
            Repeater {
                model: row.glyphs
                Text {
                    required property string modelData
                    required property int index
                    objectName: "emoji_" + modelData
                    x: index * root.cell
                    width: root.cell
                    height: root.cell
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 23
                    // Each glyph is a button for screen readers; the row's pointer area presses them.
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData
                    Accessible.onPressAction: root.picked(modelData)
                }
            }
            MouseArea {
                id: area
                readonly property bool accessibleControl: false
                readonly property int at: Math.max(0, Math.min(row.glyphs.length - 1, Math.floor(mouseX / root.cell)))
                width: row.glyphs.length * root.cell
                height: root.cell
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.picked(row.glyphs[area.at])
            }
        }
    }
}
