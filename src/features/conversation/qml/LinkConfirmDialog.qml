import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Conversation

// Asks before an address from a message leaves the application.
Item {
    id: dialog
    property string url: ""

    objectName: "linkConfirmDialog"

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        InputSink {
            screen: dialog
            onClicked: LinkConfirm.close()
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(340, dialog.width - 48)
        height: column.implicitHeight + 40
        radius: 18
        color: ViewEnv.tokens.panelStrong
        border.width: 1
        border.color: ViewEnv.tokens.border
        MouseArea {
            anchors.fill: parent
        }
        Column {
            id: column
            x: 20
            y: 20
            width: parent.width - 40
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: ViewEnv.tr("Открыть ссылку?", ViewEnv.localeRev)
                font: Style.ts(15.5, 700)
                color: ViewEnv.tokens.text
                wrapMode: Text.Wrap
            }
            Item {
                width: 1
                height: 6
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: ViewEnv.tr("Вы покидаете Zelmor Chat и перейдёте по адресу:", ViewEnv.localeRev)
                font: Style.ts(12.5)
                lineHeight: 1.35
                color: ViewEnv.tokens.dim
                wrapMode: Text.Wrap
            }
            Item {
                width: 1
                height: 10
            }
            Rectangle {
                width: parent.width
                height: address.implicitHeight + 20
                radius: 10
                color: ViewEnv.tokens.cardBg
                border.width: 1
                border.color: ViewEnv.tokens.border
                Text {
                    id: address
                    objectName: "linkConfirmAddress"
                    x: 12
                    y: 10
                    width: parent.width - 24
                    text: dialog.url
                    textFormat: Text.PlainText
                    font: Style.ts(12.5)
                    color: ViewEnv.tokens.accentText
                    wrapMode: Text.WrapAnywhere
                    elide: Text.ElideRight
                    maximumLineCount: 4
                }
            }
            Item {
                width: 1
                height: 16
            }
            Item {
                width: parent.width
                height: cancel.height
                DialogButton {
                    id: cancel
                    objectName: "linkCancel"
                    width: (parent.width - 10) / 2
                    label: ViewEnv.tr("Отмена", ViewEnv.localeRev)
                    ghost: true
                    onTapped: LinkConfirm.close()
                }
                DialogButton {
                    objectName: "linkOpen"
                    x: parent.width - width
                    width: (parent.width - 10) / 2
                    label: ViewEnv.tr("Открыть", ViewEnv.localeRev)
                    onTapped: LinkConfirm.accept()
                }
            }
        }
    }
}
