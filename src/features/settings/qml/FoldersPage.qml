import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Settings

// The user's chat folders with open and delete, the create row, and two recommended folders.
Column {
    id: root
    property var pages: null
    spacing: 10
    topPadding: 16
    bottomPadding: 16

    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        text: "🗂️"
        font.pixelSize: 44
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: ViewEnv.tr("Папки с чатами", ViewEnv.localeRev)
        font.pixelSize: 17
        font.bold: true
        color: ViewEnv.tokens.text
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: ViewEnv.tr("Создавайте папки для разных групп чатов и переключайтесь между ними.", ViewEnv.localeRev)
        font.pixelSize: 13
        color: ViewEnv.tokens.dim
    }
    Text {
        textFormat: Text.PlainText
        text: ViewEnv.tr("Мои папки", ViewEnv.localeRev)
        font.pixelSize: 13
        font.bold: true
        color: ViewEnv.tokens.accentText
    }
    SubCard {
        Repeater {
            model: root.pages ? root.pages.folderRows : []
            Item {
                id: row
                required property var modelData
                objectName: "folder_" + modelData.folderId
                width: root.width
                height: 56
                HoverButton {
                    objectName: "folderOpen_" + row.modelData.folderId
                    width: parent.width - 50
                    height: parent.height
                    padding: 0
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: root.pages.openFolder(row.modelData.folderId)
                    Rectangle {
                        id: tile
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36
                        height: 36
                        radius: 10
                        color: row.modelData.color
                        opacity: 0.18
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: tile
                        text: row.modelData.emoji
                        font.pixelSize: 18
                    }
                    Column {
                        x: 60
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: ViewEnv.tokens.text
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "folderCount_" + row.modelData.folderId
                            text: row.modelData.count
                            font.pixelSize: 12
                            color: ViewEnv.tokens.dim
                        }
                    }
                }
                HoverButton {
                    objectName: "folderDelete_" + row.modelData.folderId
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    radius: 16
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: root.pages.deleteFolder(row.modelData.folderId)
                    SvgIcon {
                        width: 16
                        height: 16
                        path: "M3 6h18M8 6V4h8v2M6 6l1 14h10l1-14"
                        color: "#FF7D8A"
                    }
                }
            }
        }
        HoverButton {
            objectName: "folderCreate"
            width: root.width
            height: 52
            padding: 0
            hoverColor: ViewEnv.tokens.hover
            onTapped: root.pages.createFolder()
            Rectangle {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 10
                color: ViewEnv.tokens.accentSoft
                SvgIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    path: "M12 5v14M5 12h14"
                    color: ViewEnv.tokens.accentText
                }
            }
            Text {
                textFormat: Text.PlainText
                x: 60
                anchors.verticalCenter: parent.verticalCenter
                text: ViewEnv.tr("Создать новую папку", ViewEnv.localeRev)
                font.pixelSize: 14
                color: ViewEnv.tokens.accentText
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        text: ViewEnv.tr("Рекомендуемые", ViewEnv.localeRev)
        font.pixelSize: 13
        font.bold: true
        color: ViewEnv.tokens.accentText
    }
    SubCard {
        Repeater {
            model: root.pages ? root.pages.recommended() : []
            Item {
                required property var modelData
                required property int index
                width: root.width
                height: 56
                Column {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        textFormat: Text.PlainText
                        text: parent.parent.modelData.name
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: ViewEnv.tokens.text
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: parent.parent.modelData.description
                        font.pixelSize: 12
                        color: ViewEnv.tokens.dim
                    }
                }
                Rectangle {
                    objectName: "recommend_" + parent.index
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: add.implicitWidth + 24
                    height: 28
                    radius: 14
                    color: ViewEnv.tokens.accentSoft
                    Text {
                        textFormat: Text.PlainText
                        id: add
                        anchors.centerIn: parent
                        text: ViewEnv.tr("Добавить", ViewEnv.localeRev)
                        font.pixelSize: 13
                        color: ViewEnv.tokens.accentText
                    }
                    ControlArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.pages.addRecommended(parent.parent.index)
                    }
                }
            }
        }
    }
}
