import QtQuick
import Zelmor.Widgets

// The card of a chat without messages.
Rectangle {
    id: root
    property bool mayPost: true
    readonly property real scale_: ViewEnv.tokens.fontScale

    objectName: "emptyChatGreeting"
    width: Math.min(240, column.implicitWidth + 44)
    height: column.implicitHeight + 40
    radius: 18
    color: ViewEnv.tokens.cardBg
    border.width: 1
    border.color: ViewEnv.tokens.border

    Column {
        id: column
        anchors.centerIn: parent
        width: 240 - 44
        spacing: 6
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: ViewEnv.tr("Здесь пока ничего нет…", ViewEnv.localeRev)
            font: Style.ts(14 * root.scale_, 700)
            color: ViewEnv.tokens.text
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.mayPost ? ViewEnv.tr("Отправьте сообщение или нажмите на приветствие ниже.", ViewEnv.localeRev)
                               : ViewEnv.tr("Сообщений пока нет.", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.ts(12.5 * root.scale_)
            color: ViewEnv.tokens.dim
        }
        Item {
            visible: root.mayPost
            width: parent.width
            height: 14 + 48
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 14
                text: "👋"
                font.pixelSize: 40
            }
        }
    }
}
