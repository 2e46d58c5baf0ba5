import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The card of a chat without messages; where the user may post, the greeting sticker sends itself on a tap.
// The narrow layout draws it a little larger.
Rectangle {
    id: root
    property bool mayPost: true
    property bool narrow: false
    readonly property real scale_: ViewEnv.tokens.fontScale
    readonly property var sends: AppEnv.appState ? AppEnv.appState.stickerSends : null
    readonly property var greeting: sends ? sends.greetingSticker : ({})
    readonly property real cardWidth: narrow ? 260 : 240

    objectName: "emptyChatGreeting"
    width: Math.min(cardWidth, column.implicitWidth + 44)
    height: column.implicitHeight + 40
    radius: 18
    color: ViewEnv.tokens.cardBg
    border.width: 1
    border.color: ViewEnv.tokens.border

    Column {
        id: column
        anchors.centerIn: parent
        width: root.cardWidth - 44
        spacing: 6
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: ViewEnv.tr("Здесь пока ничего нет…", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.ts((root.narrow ? 15 : 14) * root.scale_, 700)
            color: ViewEnv.tokens.text
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.mayPost ? ViewEnv.tr("Отправьте сообщение или нажмите на приветствие ниже.", ViewEnv.localeRev)
                               : ViewEnv.tr("Сообщений пока нет.", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.ts((root.narrow ? 13 : 12.5) * root.scale_)
            color: ViewEnv.tokens.dim
        }
        Item {
            visible: root.mayPost
            width: parent.width
            height: 14 + (salute.visible ? salute.height : 48)
            StickerItem {
                id: salute
                objectName: "greetingSticker"
                visible: root.greeting.data !== undefined
                anchors.horizontalCenter: parent.horizontalCenter
                y: 14
                width: root.narrow ? 104 : 96
                height: width
                format: root.greeting.format || ""
                stickerData: root.greeting.data || ""
                animate: visible
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: root.sends.sendGreetingSticker()
                }
            }
            // Stands in, inert, until the sticker is loaded.
            Text {
                visible: !salute.visible
                anchors.horizontalCenter: parent.horizontalCenter
                y: 14
                text: "👋"
                textFormat: Text.PlainText
                font.pixelSize: root.narrow ? 44 : 40
            }
        }
    }
}
