import QtQuick
import QtQuick.Controls
import Zelmor.Widgets
import Zelmor.Features.Composer

// The field's right-click menu: clipboard actions and a list of mark-up styles.
Popup {
    id: menu
    property ComposerModel composer
    property bool formats: false
    property bool upward: false
    property real bottomGap: 0

    objectName: "inputFormatMenu"
    parent: Overlay.overlay
    width: 224
    padding: 6
    modal: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    y: upward && parent ? parent.height - bottomGap - height : y

    function openAt(p) {
        const place = composer.menuPlace(p.x, p.y, parent ? parent.width : 0, parent ? parent.height : 0)
        if (place.left === undefined)
            return
        formats = false
        x = place.left
        upward = place.upward
        bottomGap = place.bottomGap
        if (!place.upward)
            y = place.top
        open()
    }

    background: Rectangle {
        radius: 12
        color: ViewEnv.tokens.panelStrong
        border.width: 1
        border.color: ViewEnv.tokens.border
    }
    contentItem: Column {
        Repeater {
            model: menu.formats
                   ? [{label: "‹ Назад", back: true}, {divider: true},
                      {label: "Жирный", hint: "Ctrl+B", open: "**", close: "**"},
                      {label: "Курсив", hint: "Ctrl+I", open: "*", close: "*"},
                      {label: "Подчёркнутый", hint: "Ctrl+U", open: "__", close: "__"},
                      {label: "Зачёркнутый", open: "~~", close: "~~"},
                      {label: "Спойлер", open: "||", close: "||"},
                      {label: "Моноширинный", open: "`", close: "`"},
                      {label: "Ссылка", open: "[", close: "](url)"}]
                   : [{label: "Копировать", act: "copy", needsSel: true}, {label: "Вырезать", act: "cut", needsSel: true},
                      {label: "Вставить", act: "paste"}, {label: "Выделить всё", act: "all"}, {divider: true},
                      {label: "Форматирование", mark: "›", sub: true}]
            delegate: Item {
                id: row
                required property var modelData
                readonly property bool divider: modelData.divider === true
                readonly property bool rowEnabled: !divider && (modelData.needsSel !== true || menu.opened && menu.composer.hasSelection)
                objectName: divider ? "" : "menuRow_" + modelData.label
                width: 212
                height: divider ? 9 : 32
                Rectangle {
                    visible: row.divider
                    y: 4
                    width: parent.width
                    height: 1
                    color: ViewEnv.tokens.border
                }
                Rectangle {
                    visible: !row.divider
                    anchors.fill: parent
                    radius: 8
                    color: area.containsMouse && row.rowEnabled ? ViewEnv.tokens.accentSoft : "transparent"
                }
                Text {
                    visible: !row.divider
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: ViewEnv.tr(row.modelData.label || "", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: row.rowEnabled ? ViewEnv.tokens.text : ViewEnv.tokens.faint
                    font: Style.ts(13)
                }
                Text {
                    visible: !row.divider && (row.modelData.hint !== undefined || row.modelData.mark !== undefined)
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.hint || row.modelData.mark || ""
                    textFormat: Text.PlainText
                    color: row.modelData.hint ? ViewEnv.tokens.faint : ViewEnv.tokens.dim
                    font: Style.ts(row.modelData.hint ? 11.5 : 15)
                }
                // One row takes the click, even while the list is being laid out again.
                MouseArea {
                    id: area
                    anchors.fill: parent
                    enabled: !row.divider
                    hoverEnabled: true
                    cursorShape: row.rowEnabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: if (row.rowEnabled) menu.run(row.modelData)
                }
            }
        }
    }
    function run(item) {
        if (item.back) { formats = false; return }
        if (item.sub) { formats = true; return }
        if (item.open !== undefined) { composer.wrap(item.open, item.close); close(); return }
        if (item.act === "copy") { composer.copySelection(); close() }
        else if (item.act === "cut") { composer.cutSelection(); close() }
        else if (item.act === "paste") { composer.paste(); close() }
        else if (item.act === "all") composer.selectAll()
    }
}
