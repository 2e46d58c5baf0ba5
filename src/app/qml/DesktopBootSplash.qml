import QtQuick
import Zelmor.Widgets

// The logo on the dark page until the session status is known. Not an Image: its texture would open the
// window's whole atlas (OwnTextureImage).
Rectangle {
    color: "#08080C"
    OwnTextureImage {
        objectName: "splashLogo"
        anchors.centerIn: parent
        width: 96
        height: 96
        sourceSize: Qt.size(192, 192)
        source: "qrc:/assets/brand/logo.png"
    }
}
