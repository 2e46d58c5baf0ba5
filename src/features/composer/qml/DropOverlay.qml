import QtQuick
import Zelmor.Widgets

// The two drop zones shown while files are dragged over the panel: photos on the left, files on the right.
Item {
    id: root
    property bool asPhoto: true

    objectName: "dropOverlay"

    Rectangle {
        // Stands in for the glass blur: the chat under the zones stays faint.
        anchors.fill: parent
        anchors.margins: 12
        radius: 18
        color: ViewEnv.tokens.panelChat
        opacity: 0.9
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 12
        radius: 18
        color: ViewEnv.tokens.accentSoft
        border.width: 1
        border.color: ViewEnv.tokens.accentBord
        clip: true
        Row {
            anchors.fill: parent
            Repeater {
                model: [{glyph: "📷", label: "Как фото", photo: true}, {glyph: "📎", label: "Как файл", photo: false}]
                delegate: Rectangle {
                    required property var modelData
                    readonly property bool active: modelData.photo === root.asPhoto
                    objectName: modelData.photo ? "dropPhotoZone" : "dropFileZone"
                    width: (parent.width - 1) / 2
                    height: parent.height
                    radius: 18
                    color: active ? ViewEnv.tokens.accentSoft : "transparent"
                    border.width: active ? 1.5 : 0
                    border.color: ViewEnv.tokens.accentBord
                    Column {
                        anchors.centerIn: parent
                        spacing: 12
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.glyph
                            textFormat: Text.PlainText
                            font.pixelSize: 34
                            color: ViewEnv.tokens.text
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: ViewEnv.tr(modelData.label, ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            font: Style.ts(16, 700)
                            color: active ? ViewEnv.tokens.text : ViewEnv.tokens.dim
                        }
                    }
                }
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 1
            height: parent.height
            color: ViewEnv.tokens.accentBord
        }
    }
}
