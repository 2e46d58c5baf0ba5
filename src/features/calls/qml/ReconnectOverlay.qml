import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// Over the whole call while the room reconnects; takes the pointer.
Rectangle {
    id: root
    property var callPalette: null
    color: "#B30A0A0E"

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
    }
    Column {
        anchors.centerIn: parent
        spacing: 14
        CallSpinner {
            anchors.horizontalCenter: parent.horizontalCenter
            scale: 28 / 24
            color: root.callPalette ? root.callPalette.accent : "#A28CFF"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: ViewEnv.tr("Переподключение…", ViewEnv.localeRev)
            color: "#E8E8EE"
            font.pixelSize: 13
        }
    }
}
