import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Mobile

// The folder manager page: the user's folders in order (drag by the grip, delete at once), a new folder, and
// the two ready-made folders.
Item {
    id: root
    signal closeRequested()
    signal editRequested(string folderId)

    readonly property real rowHeight: 62

    MobileFolderRows {
        id: rows
        app: AppEnv.appState
        withBuiltIn: false
    }

    Wallpaper {
        anchors.fill: parent
    }

    Item {
        id: header
        width: parent.width
        height: 56
        PressScale {
            objectName: "folderManageBack"
            accessibleName: ViewEnv.tr("Назад", ViewEnv.localeRev)
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            pressedScale: 0.94
            onTapped: root.closeRequested()
            SvgIcon {
                anchors.centerIn: parent
                width: 24
                height: 24
                size: 24
                path: "M15 18l-6-6 6-6"
                color: ViewEnv.tokens.accentText
            }
        }
        Text {
            x: 54
            anchors.verticalCenter: parent.verticalCenter
            text: ViewEnv.tr("Папки с чатами", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.mts(18, 700)
            color: ViewEnv.tokens.text
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: ViewEnv.tokens.border
        }
    }

    Flickable {
        id: flick
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: page.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: page
            x: 14
            width: flick.width - 28
            spacing: 10
            topPadding: 16

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "🗂️"
                textFormat: Text.PlainText
                font.pixelSize: 52
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: ViewEnv.tr("Создавайте папки для разных групп чатов и быстро переключайтесь между ними.", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.mts(13.5)
                color: ViewEnv.tokens.dim
            }
            Text {
                text: ViewEnv.tr("МОИ ПАПКИ", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.mts(12.5, 700)
                color: ViewEnv.tokens.accent
            }
            MGlass {
                width: parent.width
                height: folders.height + createRow.height
                radius: 16
                fill: MobileTokens.mCardBg(ViewEnv.tokens)
                borderColor: ViewEnv.tokens.border

                Column {
                    id: folders
                    width: parent.width
                    Repeater {
                        model: rows
                        delegate: MobileFolderManageRow {
                            width: folders.width
                            height: root.rowHeight
                            onOpened: (id) => root.editRequested(id)
                            onDeleted: (id) => rows.remove(id)
                            onDropped: (from, offset) => rows.move(from, rows.dropIndex(from, offset, root.rowHeight, rows.count))
                        }
                    }
                }
                TapFill {
                    id: createRow
                    objectName: "folderCreate"
                    y: folders.height
                    width: parent.width
                    height: 54
                    padding: 0
                    pressedColor: MobileTokens.mHover(ViewEnv.tokens)
                    onTapped: root.editRequested(rows.create())
                    Rectangle {
                        width: parent.width
                        height: 1
                        visible: rows.count > 0
                        color: ViewEnv.tokens.border
                    }
                    Rectangle {
                        id: plus
                        x: 16
                        y: 16
                        width: 22
                        height: 22
                        radius: 11
                        color: ViewEnv.tokens.accent
                        SvgIcon {
                            anchors.centerIn: parent
                            width: 14
                            height: 14
                            size: 14
                            path: "M12 5v14M5 12h14"
                            color: "white"
                            strokeWidth: 2.4
                        }
                    }
                    Text {
                        x: 52
                        y: (54 - height) / 2
                        text: ViewEnv.tr("Создать новую папку", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font: Style.mts(15, 600)
                        color: ViewEnv.tokens.accentText
                    }
                }
            }
            Text {
                topPadding: 8
                text: ViewEnv.tr("РЕКОМЕНДУЕМЫЕ", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.mts(12.5, 700)
                color: ViewEnv.tokens.accent
            }
            MGlass {
                width: parent.width
                height: recs.implicitHeight
                radius: 16
                fill: MobileTokens.mCardBg(ViewEnv.tokens)
                borderColor: ViewEnv.tokens.border
                Column {
                    id: recs
                    width: parent.width
                    Repeater {
                        model: rows.recommended
                        delegate: Item {
                            id: rec
                            required property var modelData
                            required property int index
                            width: recs.width
                            height: 62
                            Rectangle {
                                width: parent.width
                                height: 1
                                visible: rec.index > 0
                                color: ViewEnv.tokens.border
                            }
                            Column {
                                x: 16
                                width: parent.width - add.width - 40
                                anchors.verticalCenter: parent.verticalCenter
                                Text {
                                    width: parent.width
                                    text: rec.modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: Style.mts(15, 600)
                                    color: ViewEnv.tokens.text
                                }
                                Text {
                                    width: parent.width
                                    text: rec.modelData.description
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: Style.mts(12.5)
                                    color: ViewEnv.tokens.dim
                                }
                            }
                            PressScale {
                                id: add
                                objectName: "folderRecommend_" + rec.index
                                anchors.right: parent.right
                                anchors.rightMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                width: addLabel.implicitWidth + 28
                                height: 28
                                pressedScale: 0.94
                                onTapped: rows.addRecommended(rec.index)
                                Rectangle {
                                    width: add.width
                                    height: add.height
                                    radius: 13
                                    color: MobileTokens.mAccentSoft(ViewEnv.tokens)
                                    Text {
                                        id: addLabel
                                        anchors.centerIn: parent
                                        text: ViewEnv.tr("Добавить", ViewEnv.localeRev)
                                        textFormat: Text.PlainText
                                        font: Style.mts(13.5, 600)
                                        color: ViewEnv.tokens.accentText
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
