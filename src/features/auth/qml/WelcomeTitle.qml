import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The brand logo and "Добро пожаловать в Zelmor Chat", the brand name over a wave that grows and shrinks
// back every 6 s (3 s each way).
Column {
    id: root
    property real size: 26
    readonly property bool large: size >= 26

    // Not an Image: its texture would open the window's whole atlas (OwnTextureImage).
    OwnTextureImage {
        objectName: "welcomeLogo"
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.large ? 128 : 112
        height: width
        sourceSize: Qt.size(width * 2, height * 2)
        source: "qrc:/assets/brand/logo.png"
    }
    Item { width: 1; height: root.large ? 16 : 12 }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: ViewEnv.tr("Добро пожаловать", ViewEnv.localeRev)
        color: "#F4F1FF"
        font: Style.ts(root.size, 800)
        horizontalAlignment: Text.AlignHCenter
    }
    Item { width: 1; height: 2 }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        Text {
            text: ViewEnv.tr("в ", ViewEnv.localeRev)
            color: "#F4F1FF"
            font: Style.ts(root.size, 800)
        }
        Item {
            width: brand.implicitWidth
            height: brand.implicitHeight
            WavyUnderline {
                objectName: "wavyUnderline"
                width: brand.implicitWidth + 4
                height: brand.implicitHeight + 16
                x: -2
                textWidth: brand.implicitWidth
                textHeight: brand.implicitHeight
                running: true
            }
            Text {
                id: brand
                text: "Zelmor Chat"
                color: "#F4F1FF"
                font: Style.ts(root.size, 800)
            }
        }
    }
}
