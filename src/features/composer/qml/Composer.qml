import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Capture
import Zelmor.Features.Composer

// The message composer: a glass plate with the forward and reply/edit bars over the attach button, the
// field of one to four lines, the emoji button and the send button. Where the user may not post, a card
// with the reason instead (and in a channel the way to suggest a post).
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property alias model: composer
    readonly property alias field: box.area
    readonly property bool mayPost: composer.postNotice === ""
    // The attachment menu was opened for the keyboard: it takes the keys.
    signal attachMenuByKey()

    objectName: "composer"
    implicitHeight: mayPost ? plate.height : notice.height

    ComposerModel {
        id: composer
        app: root.app
        field: root.field
        onPasteCut: textLimit.showCut()
        onFormatTooLong: textLimit.showFull()
    }
    FieldLimit {
        id: textLimit
        field: root.field
        limit: composer.textLimit
    }
    Rectangle {
        id: notice
        objectName: "postNotice"
        visible: !root.mayPost
        width: root.width
        height: noticeColumn.implicitHeight + 28
        radius: 22
        color: ViewEnv.tokens.cardBg
        border.width: 1
        border.color: ViewEnv.tokens.border
        Column {
            id: noticeColumn
            width: parent.width - 28
            x: 14
            y: 14
            spacing: 10
            Text {
                objectName: "postNoticeText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: ViewEnv.tr(composer.postNotice, ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13.5, 500)
                color: ViewEnv.tokens.dim
            }
            SuggestionEntry {
                objectName: "suggestPostButton"
                anchors.horizontalCenter: parent.horizontalCenter
                serves: SuggestionEntryModel.Suggest
            }
        }
    }
    LiquidGlass {
        id: plate
        objectName: "composerPlate"
        visible: root.mayPost
        width: root.width
        height: column.implicitHeight
        radius: 22
        fillOpacity: 0.09
        shadow: true
        Column {
            id: column
            width: plate.width
            ComposerBar {
                objectName: "forwardBar"
                visible: composer.forwardShown
                width: parent.width
                title: composer.forwardTitle
                body: composer.forwardBody
                onClosed: composer.cancelForward()
                onTapped: composer.openForwardOptions()
            }
            ComposerBar {
                objectName: "replyBar"
                visible: composer.barShown
                width: parent.width
                title: composer.barTitle
                body: composer.barBody
                onClosed: composer.cancelBar()
            }
            Rectangle {
                visible: composer.barShown || composer.forwardShown
                width: parent.width
                height: 1
                color: ViewEnv.tokens.border
            }
            // Near the limit: how much the field holds, or that a paste was cut.
            LimitCounter {
                objectName: "composerCounter"
                width: parent.width - 20
                x: 10
                topPadding: 6
                horizontalAlignment: Text.AlignRight
                source: textLimit
            }
            Item {
                id: fieldRow
                width: parent.width
                // The field grows from one line to four and then scrolls.
                height: Math.max(52, box.height + 30)
                RoundButton {
                    id: attach
                    objectName: "attachButton"
                    accessibleName: ViewEnv.tr("Прикрепить", ViewEnv.localeRev)
                    x: 6
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    path: "M21.4 11.1l-9.2 9.2a6 6 0 0 1-8.5-8.5l9.2-9.2a4 4 0 0 1 5.7 5.7l-9.2 9.2a2 2 0 0 1-2.8-2.8l8.5-8.5"
                    // The pointer over it opens the attachment menu; a tap picks any files at once.
                    filled: root.app !== null && root.app.media.attach.open
                    onHoveredChanged: if (root.app) root.app.media.attach.hover(hovered)
                    onTapped: {
                        root.app.media.attach.close()
                        directPicker.open()
                    }
                    // The menu key, Shift+F10 or a right click open the menu with the keys on its sources.
                    onSecondaryTapped: {
                        root.app.media.attach.hover(true)
                        root.attachMenuByKey()
                    }
                }
                // A press anywhere on the plate between the buttons puts the caret there, not only one on the text.
                MouseArea {
                    objectName: "composerPlate"
                    x: box.x
                    width: box.width
                    height: parent.height
                    cursorShape: Qt.IBeamCursor
                    onPressed: mouse => { root.field.forceActiveFocus(); root.field.cursorPosition = root.field.positionAt(mapToItem(root.field, mouse.x, mouse.y).x, mapToItem(root.field, mouse.x, mouse.y).y) }
                }
                SelectableEditableText {
                    id: box
                    editorName: "composerField"
                    accessibleName: ViewEnv.tr("Сообщение", ViewEnv.localeRev)
                    scrollerName: "composerScroller"
                    x: attach.x + attach.width + 6
                    width: sendSlot.x - x - (emoji.visible ? emoji.width + 4 : 0) - 6
                    height: implicitHeight
                    anchors.verticalCenter: parent.verticalCenter
                    maxLines: 4
                    font: Style.ts(13.5)
                    selectionColor: Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.3)
                    cursorDelegate: Rectangle { width: 1.5; color: ViewEnv.tokens.accent; visible: root.field.cursorVisible }
                    onKeyPressed: e => e.accepted = (e.key === Qt.Key_Escape && menu.dismiss()) || composer.handleKey(e.key, e.modifiers, e.isAutoRepeat)
                    onSecondaryTapped: pos => menu.openAt(pos)
                }
                AsWrittenText {
                    document: root.field.textDocument
                }
                RoundButton {
                    id: emoji
                    objectName: "emojiButton"
                    accessibleName: ViewEnv.tr("Эмодзи", ViewEnv.localeRev)
                    visible: !composer.hasContent
                    anchors.right: sendSlot.left
                    anchors.rightMargin: 4
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    path: "M12 22a10 10 0 1 0 0-20 10 10 0 0 0 0 20zM8 14s1.5 2 4 2 4-2 4-2M9 9h.01M15 9h.01"
                    onTapped: root.app.stickers.stickerPanelOpen = !root.app.stickers.stickerPanelOpen
                }
                RoundButton {
                    id: sendSlot
                    objectName: "sendButton"
                    accessibleName: ViewEnv.tr("Отправить", ViewEnv.localeRev)
                    visible: composer.hasContent
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    filled: true
                    path: "M12 19V5M5 12l7-7 7 7"
                    onTapped: composer.sendNow()
                }
                // Recording: the record button in the send slot and the recording row over the field.
                RecordButton {
                    objectName: "recordButton"
                    visible: !composer.hasContent
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    controller: recordCtl
                    composer: root
                }
                Rectangle {
                    objectName: "recordingRowPlate"
                    visible: root.recording
                    width: sendSlot.x - 4
                    height: parent.height
                    radius: 20
                    color: ViewEnv.tokens.panelStrong
                    // Made while recording.
                    Loader {
                        anchors.fill: parent
                        active: root.recording
                        sourceComponent: RecordingRow {
                            controller: recordCtl
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        z: -1
                    }
                }
            }
        }
    }
    // Reply, quote and edit hand the keyboard to the field, so typing goes on where the action left off.
    Connections {
        target: root.app ? root.app.replies : null
        function onComposerFocusRequested() { root.field.forceActiveFocus() }
    }
    // A chat opened is written in at once, by click or by key: what is typed next goes into its field, not after
    // a Tab past every row or a second click. A click from another field (the chat search) leaves the keys there.
    Connections {
        target: root.app ? root.app.nav : null
        function onActiveChanged() { if (root.visible && (Access.keyboardFocus || !root.Window.activeFocusItem || root.Window.activeFocusItem.cursorPosition === undefined)) root.field.forceActiveFocus() }
    }
    PickerDialog {
        id: directPicker
        currentFolder: PickerFolder.folder
        fileMode: PickerDialog.OpenFiles
        onAccepted: { PickerFolder.remember(selectedFiles); root.app.media.uploads.addLocalUrls(selectedFiles) }
    }
    // The attachment menu's sources pick here: the menu closes once the pointer leaves it for the dialog, and
    // the files chosen still go to the preview and the menu's recent files.
    function pickFiles(kind) {
        menuPicker.kind = kind
        menuPicker.open()
    }
    function filesPicked(urls, kind) {
        PickerFolder.remember(urls)
        pickIntake.picked(urls, kind)
    }
    AttachmentMenuModel {
        id: pickIntake
        app: root.app
    }
    PickerDialog {
        id: menuPicker
        objectName: "attachPicker"
        property int kind: AttachmentMenuModel.File
        currentFolder: PickerFolder.folder
        fileMode: PickerDialog.OpenFiles
        nameFilters: kind === AttachmentMenuModel.Gallery ? [ViewEnv.tr("Фото и видео (*.jpg *.jpeg *.png *.gif *.webp *.heic *.bmp *.mp4 *.mov *.webm *.m4v *.mkv)", ViewEnv.localeRev)]
                     : kind === AttachmentMenuModel.Music ? [ViewEnv.tr("Музыка (*.mp3 *.m4a *.aac *.flac *.ogg *.opus *.wav *.wma *.aiff)", ViewEnv.localeRev)] : []
        onAccepted: root.filesPicked(selectedFiles, kind)
        onRejected: root.filesPicked([], kind)
    }
    // Puts a picked emoji at the caret.
    function insertText(text) { root.field.insert(root.field.cursorPosition, text) }
    // Made on its first opening: the menu is a Popup, whose controls module loads only then.
    Loader {
        id: menu
        property point at
        active: false
        source: "InputFormatMenu.qml"
        onLoaded: {
            item.composer = composer
            item.openAt(at)
        }
        // The menu leaves the keyboard with the field (its format actions need the field's selection), so the
        // field's Escape closes it first.
        function dismiss() {
            if (!item || !item.opened)
                return false
            item.close()
            return true
        }
        function openAt(p) {
            if (item) {
                item.openAt(p)
            } else {
                at = p
                active = true
            }
        }
    }

    // Recording notes.
    readonly property alias recorder: recordCtl
    readonly property bool recording: recordCtl.recorder.phase !== 0 || recordCtl.circle !== null
    RecordButtonController {
        id: recordCtl
        appState: root.app
        onCircleHoldStarted: hold => circleLayer.open(hold)
    }
    LockRail {
        objectName: "lockRail"
        visible: recordCtl.lockRailShown
        progress: recordCtl.lockRailProgress
        anchors.right: parent.right
        anchors.rightMargin: 6
        y: -height - 8
    }
    Loader {
        id: circleLayer
        objectName: "circleLayer"
        property CircleHoldController hold: null
        function open(h) {
            hold = h
            place()
            active = true
        }
        // Over the window from its top down to the composer, as wide as the composer. A binding on the
        // mapped position would be read once, while the composer may still sit at the window's origin.
        function place() {
            const at = root.mapToItem(parent, 0, 0)
            x = at.x
            width = root.width
            height = Math.max(0, at.y)
        }
        active: false
        parent: root.Window.window ? root.Window.window.contentItem : root
        Connections {
            target: circleLayer.active ? root : null
            function onWidthChanged() { Qt.callLater(circleLayer.place) }
            function onHeightChanged() { Qt.callLater(circleLayer.place) }
        }
        Connections {
            target: circleLayer.active ? root.Window.window : null
            function onWidthChanged() { Qt.callLater(circleLayer.place) }
            function onHeightChanged() { Qt.callLater(circleLayer.place) }
        }
        sourceComponent: CircleRecorder {
            controller: circleLayer.hold
            app: root.app
            // Removed on a later pass: the recorder's own signal is still running.
            onCloseRequested: Qt.callLater(() => {
                circleLayer.active = false
                recordCtl.circleClosed()
            })
        }
    }
    // The full-window photo capture: the attachment menu's camera tile opens it once its own preview has let
    // the camera go; a taken photo joins the composer's pending files.
    function capturePhoto() { photoLayer.active = true }
    Loader {
        id: photoLayer
        objectName: "photoCaptureLayer"
        active: false
        parent: root.Window.window ? root.Window.window.contentItem : root
        anchors.fill: parent
        z: 1000
        sourceComponent: PhotoCapture {
            app: root.app
            // Removed on a later pass: the model's own signal is still running.
            onDone: Qt.callLater(() => photoLayer.active = false)
        }
        onLoaded: item.forceActiveFocus()
    }
}
