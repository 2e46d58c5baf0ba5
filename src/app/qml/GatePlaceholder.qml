import QtQuick
import Zelmor
import Zelmor.Widgets

// Stands in for the sign-in card and the two challenges until their screens are built.
Item {
    GlassPanel {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        height: 240
        fill: "#14FFFFFF"
        borderColor: "#1FFFFFFF"
        radius: 24
        Column {
            anchors.centerIn: parent
            spacing: 14
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                sourceSize: Qt.size(128, 128)
                source: "qrc:/assets/brand/logo.png"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Zelmor Chat"
                color: "white"
                font: Style.ts(20, 700)
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: ViewEnv.tr("Вход", ViewEnv.localeRev)
                color: "#B3FFFFFF"
                font: Style.ts(13.5, 500)
            }
        }
    }
}
