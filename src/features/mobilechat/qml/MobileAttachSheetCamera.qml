import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture

// The attachment sheet's camera tile: the live back camera while the sheet is open, else a camera icon and
// "Камера". A tap lets the camera go first, so the photo capture finds it free.
PressScale {
    id: root
    objectName: "attachCameraTile"
    accessibleName: ViewEnv.tr("Камера", ViewEnv.localeRev)
    pressedScale: 0.98
    onTapped: cam.tap()
    signal picked()

    CameraTileModel {
        id: cam
        backFirst: true
        stickyFailure: true
        onOpenCapture: root.picked()
    }
    Component.onCompleted: cam.enter()

    Rectangle {
        width: root.width
        height: root.height
        radius: 18
        clip: true
        color: ViewEnv.dark ? "#0A0710" : "#EDE9F7"
        CameraPreview {
            anchors.fill: parent
            visible: cam.live
            frame: cam.frame
            mirrored: cam.front
        }
        Rectangle {
            visible: cam.live
            x: 12
            y: parent.height - height - 12
            width: 40
            height: 40
            radius: 20
            color: "#59000000"
            SvgIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                size: 20
                strokeWidth: 1.8
                color: "white"
                path: "M23 19a2 2 0 0 1-2 2H3a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h4l2-3h6l2 3h4a2 2 0 0 1 2 2v11ZM12 17a4 4 0 1 0 0-8 4 4 0 0 0 0 8Z"
            }
        }
        Column {
            visible: !cam.live
            anchors.centerIn: parent
            spacing: 10
            SvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 34
                height: 34
                size: 34
                strokeWidth: 1.5
                color: ViewEnv.tokens.faint
                path: "M23 19a2 2 0 0 1-2 2H3a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h4l2-3h6l2 3h4a2 2 0 0 1 2 2v11ZM12 17a4 4 0 1 0 0-8 4 4 0 0 0 0 8Z"
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: ViewEnv.tr("Камера", ViewEnv.localeRev)
                color: ViewEnv.tokens.dim
                font: Style.ts(15, 500)
            }
        }
    }
}
