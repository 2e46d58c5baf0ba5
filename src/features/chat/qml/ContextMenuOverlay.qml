import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Conversation
import Zelmor.Features.Chat

// The window's context-menu layer: a barrier that closes the menu on any click outside it (a right click on
// another marked message or chat moves the menu there), and the menu growing out of the pointer. While the
// menu shrinks away the layer takes no input.
Item {
    id: layer
    objectName: "contextMenuLayer"
    anchors.fill: parent
    z: 1000
    // The delete choice asked from the menu outlives the menu: the layer stays while it is shown.
    visible: ctx.open || reveal.running || conceal.running || deleteChoice.shown
    // Where the keys were before the menu took them; they go back there when it closes.
    property Item keysBefore: null
    function outside(item) { for (let it = item; it; it = it.parent) if (it === layer) return false; return true }
    function giveKeysBack() { if (keysBefore && keysBefore.visible) keysBefore.forceActiveFocus(); keysBefore = null }

    ContextMenuLayer {
        id: ctx
        app: AppEnv.appState
        onGenerationChanged: {
            if (open && layer.keysBefore === null && layer.outside(layer.Window.activeFocusItem))
                layer.keysBefore = layer.Window.activeFocusItem
            if (!open)
                layer.giveKeysBack()
            if (open) {
                conceal.stop()
                reveal.stop()
                menu.grow = 0.25
                menu.opacity = 0
                reveal.start()
            } else if (kind !== "") {
                reveal.stop()
                conceal.start()
            }
        }
    }

    MouseArea {
        objectName: "contextMenuBarrier"
        anchors.fill: parent
        enabled: ctx.open
        acceptedButtons: Qt.AllButtons
        onPressed: function (ev) {
            if (ev.button === Qt.RightButton) {
                const p = mapToItem(null, ev.x, ev.y)
                ctx.retarget(layer, p.x, p.y)
            } else {
                ctx.close()
            }
        }
        onWheel: ctx.close()
    }
    // Only the shown layer's: a window keeps a hidden layout, whose layer would make the key ambiguous.
    Shortcut {
        sequence: "Escape"
        enabled: ctx.open && layer.visible
        onActivated: ctx.close()
    }
    DeleteChoice {
        id: deleteChoice
        anchors.fill: parent
        z: 2
    }
    Connections {
        target: ctx
        function onDeleteChoiceRequested(index, allowForEveryone) {
            deleteChoice.ask(index, allowForEveryone)
        }
        function onSaveDialogRequested(title, folder, file) {
            saveDialog.title = title
            saveDialog.currentFolder = folder
            saveDialog.selectedFile = file
            saveDialog.open()
        }
    }
    // The platform's save dialog (the desktop portal where there is one) for the message menu's files.
    PickerDialog {
        id: saveDialog
        objectName: "messageSaveDialog"
        fileMode: PickerDialog.SaveFile
        onAccepted: ctx.saveDialogAnswered(selectedFile)
        onRejected: ctx.saveDialogAnswered("")
    }
    Item {
        id: menu
        objectName: "contextMenu"
        readonly property bool isMsg: ctx.kind === "msg"
        readonly property real stripHeight: isMsg && ctx.reactable ? strip.height + 8 : 0
        readonly property real fullHeight: stripHeight + panel.fullHeight
        readonly property var placement: ctx.place(layer.width, layer.height, width, fullHeight)
        x: placement.left
        y: placement.top
        width: isMsg && ctx.reactable ? Math.max(222, strip.width) : isMsg ? 222 : 240
        height: Math.min(fullHeight, placement.maxHeight)
        enabled: ctx.open
        transform: Scale {
            origin.x: menu.placement.anchorX
            origin.y: menu.placement.anchorY
            xScale: menu.grow
            yScale: menu.grow
        }
        property real grow: 1
        // Presses on the menu stay on it: a right click here neither closes nor moves it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
        ReactStrip {
            id: strip
            visible: menu.isMsg && ctx.reactable && ctx.rows.length > 0
            reactions: ctx.reactions
            expanded: ctx.reactExpanded
            onToggle: ctx.reactExpanded = !ctx.reactExpanded
            onPicked: emoji => ctx.react(emoji)
        }
        Rectangle {
            id: panel
            objectName: "contextMenuPanel"
            readonly property real fullHeight: ctx.rows.length > 0 ? column.implicitHeight + 12 : 0
            y: menu.stripHeight
            width: menu.isMsg ? 222 : 240
            height: Math.max(0, menu.height - menu.stripHeight)
            visible: ctx.rows.length > 0
            radius: 16
            color: ViewEnv.tokens.panelStrong
            border.color: ViewEnv.tokens.border
            Flickable {
                anchors.fill: parent
                clip: true
                contentHeight: panel.fullHeight
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: column
                    x: 6
                    y: 6
                    width: panel.width - 12
                    readonly property bool actions: !ctx.showTags && !ctx.showFolders
                    Repeater {
                        model: column.actions ? ctx.rows : []
                        delegate: Loader {
                            required property var modelData
                            width: column.width
                            sourceComponent: modelData.key === "divider" ? dividerRow : itemRow
                            Component {
                                id: itemRow
                                CtxItem {
                                    id: menuRow
                                    objectName: "ctx_" + modelData.key
                                    icon: modelData.icon
                                    label: modelData.label
                                    danger: modelData.danger
                                    chevron: modelData.chevron
                                    takesFocus: ctx.rows.length > 0 && ctx.rows[0].key === modelData.key
                                    // A row kept from the last opening takes the keys again.
                                    Connections {
                                        target: ctx
                                        function onGenerationChanged() { if (menuRow.takesFocus && ctx.open) Qt.callLater(menuRow.forceActiveFocus) }
                                    }
                                    onTapped: ctx.trigger(modelData.key)
                                }
                            }
                            Component {
                                id: dividerRow
                                CtxDivider {}
                            }
                        }
                    }
                    // The tag palette and the folder page are made while their page shows.
                    Loader {
                        active: ctx.showTags && menu.isMsg
                        width: column.width
                        sourceComponent: TagPalette {
                            objectName: "tagPalette"
                            tags: ctx.tagPalette
                            onPicked: emoji => ctx.pickTag(emoji)
                        }
                    }
                    Loader {
                        active: ctx.showFolders && !menu.isMsg
                        width: column.width
                        sourceComponent: FolderPickerPage {
                            objectName: "folderPickerPage"
                            folders: ctx.folderRows
                            onBack: ctx.showFolders = false
                            onToggled: folderId => ctx.toggleFolder(folderId)
                            onManage: ctx.manageFolders()
                        }
                    }
                    Item {
                        objectName: "ctxFooter"
                        visible: ctx.footer !== "" && menu.isMsg && column.actions
                        width: column.width
                        height: visible ? 38 : 0
                        Rectangle {
                            x: 6
                            y: 4
                            width: parent.width - 12
                            height: 1
                            color: ViewEnv.tokens.border
                        }
                        SvgIcon {
                            id: footerIcon
                            x: 10
                            y: 16
                            width: 14
                            height: 14
                            size: 14
                            path: ctx.footerEdited ? "M3 12a9 9 0 1 0 3-6.7M3 4v5h5M12 7v5l3 2" : "M2 13l4 4 8-9M10 17l1 0 8-9"
                            color: ViewEnv.tokens.dim
                            strokeWidth: 1.8
                        }
                        Text {
                            objectName: "ctxFooterText"
                            x: footerIcon.x + 22
                            y: 14
                            width: parent.width - x - 8
                            text: ctx.footer
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: ViewEnv.tokens.dim
                            font: Style.ts(12.5)
                        }
                    }
                }
            }
        }
        ParallelAnimation {
            id: reveal
            NumberAnimation {
                target: menu
                property: "grow"
                from: 0.25
                to: 1
                duration: 210
                easing.type: Easing.OutCubic
            }
            // Fully opaque after 60 % of the opening.
            NumberAnimation {
                target: menu
                property: "opacity"
                from: 0
                to: 1
                duration: 126
                easing.type: Easing.OutQuad
            }
        }
        ParallelAnimation {
            id: conceal
            NumberAnimation {
                target: menu
                property: "grow"
                to: 0.25
                duration: 140
                easing.type: Easing.InCubic
            }
            NumberAnimation {
                target: menu
                property: "opacity"
                to: 0
                duration: 140
                easing.type: Easing.InQuad
            }
        }
    }
}
