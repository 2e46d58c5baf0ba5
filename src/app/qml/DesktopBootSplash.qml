import QtQuick
import Zelmor
import Zelmor.Widgets

// The logo on the dark page until the session status is known, and under it, while the stored session waits
// for the service to be reached, a line that says so. Not an Image: its texture would open the window's whole
// atlas (OwnTextureImage).
Rectangle {
    color: "#08080C"
    OwnTextureImage {
        id: logo
        objectName: "splashLogo"
        anchors.centerIn: parent
        width: 96
        height: 96
        sourceSize: Qt.size(192, 192)
        source: "qrc:/assets/brand/logo.png"
    }
    Text {
        objectName: "splashWaiting"
        visible: SessionGate.waiting
        anchors.top: logo.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        text: ViewEnv.tr("Ожидание сервера…", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.ts(13)
        color: "#99FFFFFF"
    }
}
