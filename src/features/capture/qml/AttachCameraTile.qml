import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture

// The tall camera tile of the attachment menu: at rest a camera icon and "Камера"; while the pointer rests on
// it a live preview; a tap opens the photo capture once the camera is free.
Rectangle {
    id: tile
    signal openCapture()

    objectName: "attachCameraTile"
    width: 114
    height: 233
    radius: 10
    color: "#0B0C10"
    clip: true

    CameraTileModel {
        id: cam
        onOpenCapture: tile.openCapture()
    }
    CameraPreview {
        anchors.fill: parent
        visible: cam.live
        frame: cam.frame
        mirrored: cam.front
    }
    Column {
        visible: !cam.live
        anchors.centerIn: parent
        spacing: 8
        SvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 26
            height: 26
            size: 26
            strokeWidth: 1.7
            color: ViewEnv.tokens.dim
            path: "M3 8h4l2-3h6l2 3h4v11H3zM12 17a4 4 0 1 0 0-8 4 4 0 0 0 0 8z"
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: ViewEnv.tr("Камера", ViewEnv.localeRev)
            color: ViewEnv.tokens.dim
            font: Style.ts(12.5)
        }
    }
    SvgIcon {
        visible: cam.live
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        width: 18
        height: 18
        size: 18
        strokeWidth: 1.8
        color: "white"
        path: "M3 8h4l2-3h6l2 3h4v11H3zM12 17a4 4 0 1 0 0-8 4 4 0 0 0 0 8z"
    }
    ControlArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: cam.enter()
        onExited: cam.leave()
        onClicked: cam.tap()
    }
}
