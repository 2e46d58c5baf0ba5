import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Stickers

// The panel beside the composer: emoji (search, recents, the category blocks), the sticker packs and GIFs.
GlassPanel {
    id: root
    readonly property var app: AppEnv.appState
    readonly property alias model: panel
    signal emojiPicked(string glyph)
    // Escape closed the panel: the keys go back to the field it was opened from.
    signal closedByKey()

    objectName: "stickerPanel"
    width: 360
    height: 400
    radius: 18
    fill: ViewEnv.tokens.panelStrong
    borderColor: ViewEnv.tokens.border
    shadow: true
    // Typing while the panel is open goes to its search; a panel made ahead of its opening takes it on showing.
    Component.onCompleted: if (visible) search.forceActiveFocus()
    onVisibleChanged: if (visible) search.forceActiveFocus()
    // The keys go back before the panel closes: closing unloads it, and a signal of an unloaded panel reaches no one.
    Keys.onEscapePressed: { root.closedByKey(); root.app.stickers.stickerPanelOpen = false }

    StickerPanelModel {
        id: panel
        app: root.app
    }
    GifPanelModel {
        id: gifs
        objectName: "gifModel"
        app: root.app
        page: panel.tab
        query: search.text
    }
    Row {
        id: tabs
        x: 10
        y: 8
        spacing: 4
        Repeater {
            model: [{ key: "emoji", label: "Эмодзи" }, { key: "stickers", label: "Стикеры" }, { key: "gifs", label: "GIF" },
                { key: "favorites", label: "★" }]
            HoverButton {
                id: tabButton
                required property var modelData
                objectName: "panelTab_" + modelData.key
                width: 72
                height: 28
                radius: 14
                hoverColor: ViewEnv.tokens.hover
                onTapped: panel.tab = modelData.key
                // Arrows go along the tabs.
                Keys.onLeftPressed: Access.stepFocus(tabButton, false, tabs)
                Keys.onRightPressed: Access.stepFocus(tabButton, true, tabs)
                Text {
                    text: modelData.key === "emoji" || modelData.key === "stickers" ? ViewEnv.tr(modelData.label, ViewEnv.localeRev) : modelData.label
                    textFormat: Text.PlainText
                    color: panel.tab === modelData.key ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
                    font: Style.ts(12.5, panel.tab === modelData.key ? 700 : 500)
                }
            }
        }
    }
    TextInput {
        id: search
        objectName: "panelSearch"
        // A Tab stop: Tab goes on from it to the page, not from the window's start.
        activeFocusOnTab: true
        x: 12
        y: tabs.y + tabs.height + 8
        width: root.width - 24
        height: 24
        color: ViewEnv.tokens.text
        font: Style.ts(13)
        clip: true
        onTextChanged: panel.query = text
        Text {
            textFormat: Text.PlainText
            visible: search.text === ""
            text: ViewEnv.tr(panel.tab === "emoji" ? "Поиск эмодзи" : panel.tab === "stickers" ? "Поиск стикеров"
                             : panel.tab === "favorites" ? "Поиск в избранном" : "Поиск GIF", ViewEnv.localeRev)
            color: ViewEnv.tokens.faint
            font: search.font
        }
    }
    Item {
        id: body
        x: 6
        y: search.y + search.height + 6
        width: root.width - 12
        height: root.height - y - 6
        clip: true

        // Only the shown page exists: a hidden page would build its cells and decode its stickers.
        Loader {
            anchors.fill: parent
            active: panel.tab === "emoji"
            sourceComponent: EmojiTab {
                model: panel
                onPicked: glyph => { panel.pickEmoji(glyph); root.emojiPicked(glyph) }
            }
        }
        Loader {
            anchors.fill: parent
            active: panel.tab === "stickers"
            sourceComponent: StickerTab {
                model: panel
            }
        }
        Loader {
            anchors.fill: parent
            active: panel.tab === "gifs" || panel.tab === "favorites"
            sourceComponent: GifTab {
                objectName: "gifTab"
                model: gifs
            }
        }
    }
}
