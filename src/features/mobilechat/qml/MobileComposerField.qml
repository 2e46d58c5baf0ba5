import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Composer

// The composer's glass field: one to five lines, the "Сообщение" placeholder, the format toggle and the
// sticker button.
LiquidGlass {
    id: root
    property ComposerModel composer: null
    property bool formatOpen: false
    readonly property alias edit: box.area
    signal formatToggled()
    signal stickersToggled()
    signal focused()

    radius: 24
    fillOpacity: 0.5
    // Its contents follow its width, so the width never comes from them.
    implicitWidth: 280
    fillColor: Effects.glassPlateColor(ViewEnv.dark, Effects.glassFillAlpha())
    height: Math.max(48, box.height + 28)

    FieldLimit {
        id: textLimit
        field: root.edit
        limit: root.composer !== null ? root.composer.textLimit : 0
    }
    Connections {
        target: root.composer
        function onPasteCut() { textLimit.showCut() }
        function onFormatTooLong() { textLimit.showFull() }
    }
    // Near the limit, over the capsule: how much the field holds, or that a paste was cut.
    LimitCounter {
        objectName: "composerCounter"
        source: textLimit
        x: root.width - width - 16
        y: -height - 4
    }
    // A press anywhere on the capsule puts the caret in the field.
    TapHandler {
        readonly property bool accessibleControl: false
        onTapped: if (!root.edit.activeFocus) root.edit.forceActiveFocus()
    }
    SelectableEditableText {
        id: box
        editorName: "composerField"
        scrollerName: "composerScroller"
        placeholderName: "composerPlaceholder"
        x: 16
        y: parent.height - height - 14
        width: toggles.x - x - 4
        height: Math.max(22, implicitHeight)
        maxLines: 5
        persistentSelection: true
        font: Style.ts(14.5)
        placeholder: ViewEnv.tr("Сообщение", ViewEnv.localeRev)
        placeholderColor: ViewEnv.tokens.dim
        selectionColor: Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.3)
        cursorDelegate: Rectangle { width: 1.5; color: ViewEnv.tokens.accent; visible: root.edit.cursorVisible }
        onKeyPressed: e => e.accepted = root.composer !== null && root.composer.handleKey(e.key, e.modifiers, e.isAutoRepeat)
        onEditingChanged: if (editing) root.focused()
    }
    Row {
        id: toggles
        x: root.width - width - 8
        y: root.height - height - 9
        spacing: 2
        TapFill {
            objectName: "formatToggle"
            width: 30
            height: 30
            radius: 15
            pressedColor: MobileTokens.mHover(ViewEnv.tokens)
            onTapped: root.formatToggled()
            Text {
                text: "Aa"
                textFormat: Text.PlainText
                color: root.formatOpen ? ViewEnv.tokens.accent : MobileTokens.glassIcon(ViewEnv.tokens)
                font: Style.ts(14, 700)
            }
        }
        TapFill {
            objectName: "stickerButton"
            accessibleName: ViewEnv.tr("Стикеры", ViewEnv.localeRev)
            width: 30
            height: 30
            radius: 15
            pressedColor: MobileTokens.mHover(ViewEnv.tokens)
            onTapped: root.stickersToggled()
            SvgIcon {
                width: 20
                height: 20
                size: 20
                strokeWidth: 1.8
                color: MobileTokens.glassIcon(ViewEnv.tokens)
                path: "M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20ZM8 14s1.5 2 4 2 4-2 4-2M9 9h.01M15 9h.01"
            }
        }
    }
}
