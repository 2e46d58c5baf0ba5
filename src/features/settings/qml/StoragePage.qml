import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The storage overview with its fixed figures and the one action that clears the caches.
Column {
    id: root
    readonly property var records: [{name: "Видео", size: "3,3 ГБ", color: "#2E9BF0", pct: 46.2},
                                    {name: "Разное", size: "2,5 ГБ", color: "#FF9F40", pct: 34.7},
                                    {name: "Фото", size: "734,9 МБ", color: "#5CC8FF", pct: 9.7},
                                    {name: "Файлы", size: "394,5 МБ", color: "#34C759", pct: 5.2},
                                    {name: "Прочее", size: "301,6 МБ", color: "#FFB65C", pct: 4.0}]
    spacing: 14
    topPadding: 16
    bottomPadding: 16

    Item {
        width: parent.width
        height: 180
        DonutChart {
            objectName: "storageDonut"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 180
            height: 180
            shares: [46.2, 34.7, 9.7, 5.2, 4.0]
            colors: ["#2E9BF0", "#FF9F40", "#5CC8FF", "#34C759", "#FFB65C"]
            trackColor: ViewEnv.tokens.border
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: ViewEnv.tr("7,3 ГБ", ViewEnv.localeRev)
                font.pixelSize: 28
                font.weight: Font.ExtraBold
                color: ViewEnv.tokens.text
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: ViewEnv.tr("Zelmor Chat занимает 11,6% памяти устройства", ViewEnv.localeRev)
        font.pixelSize: 13
        color: ViewEnv.tokens.dim
    }
    SubCard {
        Repeater {
            model: root.records
            Item {
                required property var modelData
                width: root.width
                height: 48
                Rectangle {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    radius: 11
                    color: parent.modelData.color
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        path: "M5 12l5 5 9-10"
                        color: "white"
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    x: 46
                    anchors.verticalCenter: parent.verticalCenter
                    text: ViewEnv.tr(parent.modelData.name, ViewEnv.localeRev)
                    font.pixelSize: 14
                    color: ViewEnv.tokens.text
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.right: sizeText.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: SettingsFormat.percent(parent.modelData.pct)
                    font.pixelSize: 13
                    color: ViewEnv.tokens.dim
                }
                Text {
                    textFormat: Text.PlainText
                    id: sizeText
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: ViewEnv.tr(parent.modelData.size, ViewEnv.localeRev)
                    font.pixelSize: 13
                    color: ViewEnv.tokens.text
                }
            }
        }
    }
    Rectangle {
        objectName: "storageClear"
        width: parent.width
        height: 46
        radius: 14
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: ViewEnv.tokens.accent }
            GradientStop { position: 1; color: "#5B3BE8" }
        }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: ViewEnv.tr("Очистить весь кеш · 7,3 ГБ", ViewEnv.localeRev)
            font.pixelSize: 14
            font.bold: true
            color: "white"
        }
        ControlArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: AppEnv.appState.settings.clearCache()
        }
    }
}
