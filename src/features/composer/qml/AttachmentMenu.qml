import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture
import Zelmor.Features.Composer

// The attachment menu of the wide layout: the camera tile, the recent files to pick from (sent at once with a
// caption), and the sources. The pointer leaving it closes it a moment later unless files are selected.
LiquidGlass {
    id: root
    required property var app
    // The height the menu may take above the composer.
    property real available: 600
    // Opens the photo capture (the composer's).
    signal captureRequested()
    // Opens the composer's picker for a kind of AttachmentMenuModel: the menu may close while it is open, so
    // the picker and what it hands back must outlive the menu.
    signal pickRequested(int kind)

    // Where the keys were when the menu took them (opened from the keyboard); they go back there as it closes.
    property Item keysBefore: null

    objectName: "attachmentMenu"
    width: 372
    height: column.implicitHeight + 20
    radius: 22
    // Opaque as the other menus: the conversation's bubbles must not show through the tiles and sources.
    fillColor: ViewEnv.tokens.panelStrong
    shadow: true

    AttachmentMenuModel {
        id: menu
        app: root.app
    }
    HoverHandler {
        onHoveredChanged: menu.hover(hovered)
    }
    Keys.onEscapePressed: menu.close()
    Component.onDestruction: {
        const window = root.Window.window
        const current = window ? window.activeFocusItem : null
        let inside = current === null
        for (let it = current; it && !inside; it = it.parent)
            inside = it === root
        if (root.keysBefore && root.keysBefore.visible && inside)
            root.keysBefore.forceActiveFocus()
    }
    function takeKeys() {
        root.keysBefore = root.Window.window ? root.Window.window.activeFocusItem : null
        const first = sources.itemAt(0)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }
    Column {
        id: column
        x: 10
        y: 6
        width: parent.width - 20
        spacing: 8
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 4
            radius: 2
            color: ViewEnv.tokens.border
        }
        Item {
            width: parent.width
            height: 40
            HoverButton {
                objectName: "attachClose"
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 16
                hoverColor: ViewEnv.tokens.hover
                onTapped: menu.close()
                SvgIcon {
                    width: 14
                    height: 14
                    size: 14
                    strokeWidth: 2
                    color: ViewEnv.tokens.dim
                    path: "M5 5l14 14M19 5 5 19"
                }
            }
            HoverButton {
                objectName: "attachRecentButton"
                anchors.centerIn: parent
                width: recentLabel.implicitWidth + 30
                height: 32
                radius: 12
                hoverColor: ViewEnv.tokens.hover
                onTapped: root.pick(AttachmentMenuModel.Gallery)
                Row {
                    spacing: 4
                    Text {
                        id: recentLabel
                        text: ViewEnv.tr("Недавние", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        color: ViewEnv.tokens.text
                        font: Style.ts(14, 600)
                    }
                    SvgIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        size: 12
                        strokeWidth: 2
                        color: ViewEnv.tokens.dim
                        path: "M6 9l6 6 6-6"
                    }
                }
            }
            Rectangle {
                objectName: "attachSelectedCount"
                visible: menu.selectedCount > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(26, countText.implicitWidth + 14)
                height: 22
                radius: 11
                color: ViewEnv.tokens.accent
                Text {
                    textFormat: Text.PlainText
                    id: countText
                    anchors.centerIn: parent
                    text: menu.selectedCount
                    color: "white"
                    font: Style.ts(12, 700)
                }
            }
        }
        Flickable {
            objectName: "attachGrid"
            width: parent.width
            height: Math.max(120, Math.min(296, root.available - 228))
            contentWidth: width
            contentHeight: grid.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Item {
                id: grid
                width: 114 * 3 + 10
                height: 233 + (menu.tiles.length > 4 ? 5 + Math.ceil((menu.tiles.length - 4) / 3) * 119 : 0)
                anchors.horizontalCenter: parent.horizontalCenter
                AttachCameraTile {
                    onOpenCapture: root.captureRequested()
                }
                Text {
                    visible: menu.tiles.length === 0
                    x: 119
                    width: 233
                    height: 233
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    text: ViewEnv.tr("Недавние появятся здесь — выберите файлы ниже", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.faint
                    font: Style.ts(12.5)
                }
                Repeater {
                    model: menu.tiles
                    delegate: AttachTile {
                        required property int index
                        required property var modelData
                        objectName: "attachTile" + index
                        file: modelData
                        // Four beside the camera in two rows of two, then rows of three.
                        x: index < 4 ? 119 + (index % 2) * 119 : ((index - 4) % 3) * 119
                        y: index < 4 ? Math.floor(index / 2) * 119 : 238 + Math.floor((index - 4) / 3) * 119
                        onToggled: menu.toggle(index)
                    }
                }
            }
        }
        // The caption while files are selected, else the sources.
        Row {
            visible: menu.selectedCount > 0
            width: parent.width
            height: 44
            spacing: 8
            Rectangle {
                width: parent.width - 52
                height: 40
                radius: 20
                color: ViewEnv.tokens.search
                border.color: ViewEnv.tokens.border
                anchors.verticalCenter: parent.verticalCenter
                TextInput {
                    id: caption
                    objectName: "attachCaption"
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    verticalAlignment: TextInput.AlignVCenter
                    clip: true
                    color: ViewEnv.tokens.text
                    font: Style.ts(13.5)
                    onAccepted: menu.send(text)
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        visible: caption.text === ""
                        text: ViewEnv.tr("Добавить подпись…", ViewEnv.localeRev)
                        color: ViewEnv.tokens.faint
                        font: caption.font
                    }
                }
            }
            RoundButton {
                objectName: "attachSend"
                anchors.verticalCenter: parent.verticalCenter
                filled: true
                path: "M22 2 11 13M22 2l-7 20-4-9-9-4z"
                onTapped: menu.send(caption.text)
            }
        }
        Row {
            id: sourceRow
            objectName: "attachSources"
            visible: menu.selectedCount === 0
            width: parent.width
            height: 56
            Repeater {
                id: sources
                model: [
                    { key: "gallery", label: "Галерея", path: "M4 5h16v14H4zM4 16l5-5 4 4 3-3 4 4" },
                    { key: "file", label: "Файл", path: "M14 3H7v18h10V6zM14 3v3h3" },
                    { key: "music", label: "Музыка", path: "M9 18V5l12-2v13M9 18a3 3 0 1 1-6 0 3 3 0 0 1 6 0zM21 16a3 3 0 1 1-6 0 3 3 0 0 1 6 0z" },
                    { key: "paste", label: "Вставить", path: "M9 4h6v3H9zM7 5H5v16h14V5h-2" },
                    { key: "poll", label: "Опрос", path: "M5 20V10M12 20V4M19 20v-7" }
                ]
                delegate: HoverButton {
                    id: sourceButton
                    required property var modelData
                    objectName: "attachSource_" + modelData.key
                    visible: modelData.key !== "poll" || menu.pollShown
                    width: column.width / (menu.pollShown ? 5 : 4)
                    height: 56
                    radius: 12
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: root.source(modelData.key)
                    // Arrows go along the sources.
                    Keys.onLeftPressed: Access.stepFocus(sourceButton, false, sourceRow)
                    Keys.onRightPressed: Access.stepFocus(sourceButton, true, sourceRow)
                    Column {
                        spacing: 4
                        SvgIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 20
                            height: 20
                            size: 20
                            strokeWidth: 1.8
                            color: ViewEnv.tokens.accent
                            path: sourceButton.modelData.path
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: ViewEnv.tr(sourceButton.modelData.label, ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            color: ViewEnv.tokens.dim
                            font: Style.ts(11.5)
                        }
                    }
                }
            }
        }
    }

    function source(key) {
        if (key === "paste") menu.paste(); else if (key === "poll") menu.openPoll()
        else pick(key === "gallery" ? AttachmentMenuModel.Gallery : key === "file" ? AttachmentMenuModel.File : AttachmentMenuModel.Music)
    }
    // A pick from the keyboard closes the menu: no pointer leaving it will.
    function pick(kind) {
        root.pickRequested(kind)
        if (root.keysBefore)
            menu.close()
    }
}
