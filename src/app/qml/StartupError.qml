import QtQuick
import Zelmor

// What shows when start-up failed before the first frame: the error, a restart button and the stack.
Rectangle {
    id: root
    color: "white"
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Flickable {
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 14
            Text {
                text: StartupGuard.tr("Zelmor Chat — ошибка запуска")
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 20
                color: "black"
            }
            Text {
                width: parent.width
                text: StartupGuard.message
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: "black"
            }
            Rectangle {
                width: label.implicitWidth + 32
                height: 36
                radius: 6
                color: area.pressed ? "#DDDDE6" : "#EEEEF4"
                border.color: "#C8C8D2"
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: StartupGuard.tr("Перезагрузить")
                    textFormat: Text.PlainText
                    color: "black"
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: StartupGuard.restart()
                    // Plain Qt Quick only, as the shared widgets may be what failed.
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: label.text
                    Accessible.onPressAction: StartupGuard.restart()
                    Keys.onReturnPressed: StartupGuard.restart()
                    Keys.onEnterPressed: StartupGuard.restart()
                    Keys.onSpacePressed: StartupGuard.restart()
                }
            }
            Text {
                width: parent.width
                text: StartupGuard.stack
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: "#80000000"
            }
        }
    }
}
