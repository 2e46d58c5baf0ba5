import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets
import Zelmor.Features.Composer

// The files waiting to be sent, over the whole window: as they will look in the message, the photo/file pill,
// the caption with an add button, and send. A tap outside the panel or the cross cancels.
Item {
    id: root
    required property var app

    objectName: "mediaPreviewModal"

    MediaPreviewModel {
        id: preview
        app: root.app
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
        InputSink {
            screen: root
            objectName: "previewScrim"
            onClicked: preview.cancel()
        }
    }
    GlassPanel {
        id: panel
        objectName: "previewPanel"
        anchors.centerIn: parent
        width: 400
        // Header, gaps and bar around the block, at most the window less 40.
        readonly property real chrome: 30 + 12 + 14 + bar.height + 28
        height: Math.min(root.height - 40, chrome + block.implicitHeight)
        radius: 22
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.borderHi
        shadow: true
        leftPadding: 16
        rightPadding: 16
        topPadding: 14
        bottomPadding: 14
        MouseArea {
            width: panel.width
            height: panel.height
        }
        Column {
            id: column
            width: panel.width - 32
            spacing: 0
            Row {
                width: parent.width
                height: 30
                Text {
                    objectName: "previewHeader"
                    width: parent.width - 30
                    anchors.verticalCenter: parent.verticalCenter
                    text: preview.header
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.dim
                    font: Style.ts(13, 600)
                }
                HoverButton {
                    objectName: "previewClose"
                    accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                    width: 30
                    height: 30
                    radius: 10
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: preview.cancel()
                    SvgIcon {
                        width: 14
                        height: 14
                        size: 14
                        strokeWidth: 2
                        color: ViewEnv.tokens.dim
                        path: "M5 5l14 14M19 5 5 19"
                    }
                }
            }
            Item { width: 1; height: 12 }
            Flickable {
                id: scroller
                objectName: "previewScroller"
                width: parent.width
                height: Math.max(0, panel.height - panel.chrome)
                contentWidth: width
                contentHeight: block.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: block
                    spacing: 6
                    Item {
                        objectName: "previewAlbum"
                        visible: preview.tiles.length > 0
                        width: preview.blockWidth
                        height: preview.blockHeight
                        Repeater {
                            model: preview.tiles
                            delegate: Rectangle {
                                required property var modelData
                                required property int index
                                objectName: "previewTile" + index
                                x: modelData.x
                                y: modelData.y
                                width: modelData.width
                                height: modelData.height
                                radius: 6
                                clip: true
                                color: ViewEnv.dark ? "#2A2F36" : "#E3E7EC"
                                Image {
                                    anchors.fill: parent
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                    sourceSize.width: 520
                                    source: parent.modelData.source
                                }
                                Rectangle {
                                    visible: parent.modelData.video
                                    anchors.centerIn: parent
                                    width: 44
                                    height: 44
                                    radius: 22
                                    color: "#73000000"
                                    SvgIcon {
                                        anchors.centerIn: parent
                                        width: 18
                                        height: 18
                                        size: 18
                                        color: "white"
                                        filled: true
                                        path: "M7 4.5 19 12 7 19.5Z"
                                    }
                                }
                            }
                        }
                    }
                    Repeater {
                        model: preview.files
                        delegate: Row {
                            required property var modelData
                            required property int index
                            objectName: "previewFile" + index
                            spacing: 10
                            Rectangle {
                                width: 44
                                height: 44
                                radius: 22
                                color: ViewEnv.tokens.accent
                                Text {
                                    anchors.centerIn: parent
                                    width: parent.width - 6
                                    horizontalAlignment: Text.AlignHCenter
                                    elide: Text.ElideRight
                                    text: parent.parent.modelData.badge
                                    textFormat: Text.PlainText
                                    color: "white"
                                    font: Style.ts(10.5, 700)
                                }
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                Text {
                                    width: 300
                                    elide: Text.ElideMiddle
                                    text: parent.parent.modelData.name
                                    textFormat: Text.PlainText
                                    color: ViewEnv.tokens.text
                                    font: Style.ts(13, 600)
                                }
                                Text {
                                    text: parent.parent.modelData.size
                                    textFormat: Text.PlainText
                                    color: ViewEnv.tokens.faint
                                    font: Style.ts(11.5)
                                }
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 14 }
            Row {
                id: bar
                width: parent.width
                height: Math.max(42, captionBox.height)
                spacing: 8
                // Photos or files: shown only when something can go as a photo or video.
                Rectangle {
                    objectName: "photoFilePill"
                    visible: preview.media
                    anchors.verticalCenter: parent.verticalCenter
                    width: 74
                    height: 40
                    radius: 20
                    color: ViewEnv.tokens.cardBg
                    border.color: ViewEnv.tokens.borderHi
                    Row {
                        anchors.centerIn: parent
                        Repeater {
                            model: [{ key: "photo", file: false, path: "M4 5h16v14H4zM4 16l5-5 4 4 3-3 4 4M15.5 9.5h.01",
                                      label: ViewEnv.tr("Как фото", ViewEnv.localeRev) },
                                    { key: "file", file: true, path: "M14 3H7v18h10V6zM14 3v3h3",
                                      label: ViewEnv.tr("Как файл", ViewEnv.localeRev) }]
                            delegate: Rectangle {
                                required property var modelData
                                readonly property bool selected: preview.asFile === modelData.file
                                objectName: "pill_" + modelData.key
                                width: 34
                                height: 34
                                radius: 17
                                color: selected ? ViewEnv.tokens.accent : "transparent"
                                SvgIcon {
                                    anchors.centerIn: parent
                                    width: 16
                                    height: 16
                                    size: 16
                                    strokeWidth: 1.8
                                    color: parent.selected ? "white" : ViewEnv.tokens.dim
                                    path: parent.modelData.path
                                }
                                ControlArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    // Photo or file: one of two, checked while chosen.
                                    accessibleName: parent.modelData.label
                                    accessibleRole: Accessible.RadioButton
                                    checked: parent.selected
                                    onClicked: preview.setAsFile(parent.modelData.file)
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    id: captionBox
                    anchors.verticalCenter: parent.verticalCenter
                    width: bar.width - (preview.media ? 82 : 0) - 50
                    height: Math.max(40, caption.height + 16)
                    radius: 20
                    color: ViewEnv.tokens.search
                    border.color: ViewEnv.tokens.borderHi
                    TextEdit {
                        id: caption
                        objectName: "previewCaption"
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 12 - 6 - 28 - 8
                        height: Math.min(implicitHeight, 3 * fm.height + 2)
                        clip: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        selectByMouse: true
                        color: ViewEnv.tokens.text
                        selectionColor: Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.3)
                        selectedTextColor: ViewEnv.tokens.text
                        cursorDelegate: Rectangle { width: 1.5; color: ViewEnv.tokens.accent; visible: caption.cursorVisible }
                        font: Style.ts(13)
                        Component.onCompleted: text = preview.initialCaption()
                        onTextChanged: preview.setCaption(text)
                        FontMetrics {
                            id: fm
                            font: caption.font
                        }
                    }
                    FieldLimit {
                        id: captionLimit
                        field: caption
                        limit: TextLimits.message
                    }
                    // Over the box near the limit: how much the caption holds, or that a paste was cut.
                    LimitCounter {
                        objectName: "previewCaptionCounter"
                        x: parent.width - implicitWidth - 14
                        y: -implicitHeight - 4
                        source: captionLimit
                    }
                    HoverButton {
                        objectName: "previewAdd"
                        accessibleName: ViewEnv.tr("Добавить", ViewEnv.localeRev)
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28
                        height: 28
                        radius: 14
                        hoverColor: ViewEnv.tokens.hover
                        onTapped: picker.open()
                        SvgIcon {
                            width: 16
                            height: 16
                            size: 16
                            strokeWidth: 2
                            color: ViewEnv.tokens.dim
                            path: "M12 5v14M5 12h14"
                        }
                    }
                }
                Rectangle {
                    objectName: "previewSend"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 42
                    height: 42
                    radius: 21
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#7C5CFF" }
                        GradientStop { position: 1; color: "#5B3BE8" }
                    }
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 19
                        height: 19
                        size: 19
                        strokeWidth: 2
                        color: "white"
                        path: "M12 19V5M5 12l7-7 7 7"
                    }
                    ControlArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        accessibleName: ViewEnv.tr("Отправить", ViewEnv.localeRev)
                        onClicked: preview.send()
                    }
                }
            }
        }
    }
    FileDialog {
        id: picker
        currentFolder: PickerFolder.folder
        fileMode: FileDialog.OpenFiles
        onAccepted: { PickerFolder.remember(selectedFiles); preview.addFiles(selectedFiles) }
    }
}
