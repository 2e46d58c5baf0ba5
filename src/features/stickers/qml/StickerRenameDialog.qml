import QtQuick
import Zelmor.Widgets

// "Переименовать набор": Enter or "Сохранить" hand the text back; "Отмена" and the scrim give nothing.
Item {
    id: root
    property string packId: ""
    signal accepted(string packId, string name)

    objectName: "stickerRenameDialog"
    visible: false

    function ask(id, name) {
        packId = id; field.text = name; visible = true; field.forceActiveFocus()
    }
    function finish(save) {
        visible = false; if (save) root.accepted(packId, field.text)
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
        InputSink {
            screen: root
            onClicked: root.finish(false)
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: 320
        height: 150
        radius: 16
        color: ViewEnv.tokens.panelStrong
        border.color: ViewEnv.tokens.borderHi
        Text {
            x: 18
            y: 16
            text: ViewEnv.tr("Переименовать набор", ViewEnv.localeRev)
            color: ViewEnv.tokens.text
            font: Style.ts(15, 700)
        }
        Rectangle {
            x: 18
            y: 48
            width: parent.width - 36
            height: 36
            radius: 10
            color: ViewEnv.tokens.search
            border.color: ViewEnv.tokens.border
            TextInput {
                id: field
                objectName: "renameField"
                anchors.fill: parent
                anchors.margins: 9
                color: ViewEnv.tokens.text
                font: Style.ts(13.5)
                clip: true
                onAccepted: root.finish(true)
                Keys.onEscapePressed: root.finish(false)
                Text {
                    visible: field.text === ""
                    text: ViewEnv.tr("Название набора", ViewEnv.localeRev)
                    color: ViewEnv.tokens.faint
                    font: field.font
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            spacing: 6
            Repeater {
                model: [{ key: "cancel", label: "Отмена" }, { key: "save", label: "Сохранить" }]
                HoverButton {
                    required property var modelData
                    objectName: "rename_" + modelData.key
                    width: 96
                    height: 32
                    radius: 10
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: root.finish(modelData.key === "save")
                    Text {
                        textFormat: Text.PlainText
                        text: ViewEnv.tr(modelData.label, ViewEnv.localeRev)
                        color: ViewEnv.tokens.accentText
                        font: Style.ts(13, 600)
                    }
                }
            }
        }
    }
}
