import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture

// Taking one photo with a camera, over the whole window: the picture, the close button, and the flip button
// and shutter; without a usable camera, the way out to the gallery.
Rectangle {
    id: capture
    property var app: null
    signal done(int status)

    objectName: "photoCapture"
    color: "#05060A"
    focus: true
    Keys.onEscapePressed: rec.cancel()

    PhotoCaptureModel {
        id: rec
        appState: capture.app
        onFinished: (status, jpeg) => capture.done(status)
        Component.onCompleted: start()
    }

    CameraPreview {
        objectName: "photoPreview"
        anchors.fill: parent
        visible: rec.previewLive
        frame: rec.frame
        mirrored: rec.front
    }
    Column {
        objectName: "photoStatus"
        visible: !rec.previewLive
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 16
        SvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44
            height: 44
            size: 44
            strokeWidth: 1.6
            color: ViewEnv.tokens.faint
            path: rec.phase === 3 ? "M3 7h12v10H3zM15 10l6-3v10l-6-3M2 2l20 20" : "M3 7h12v10H3zM15 10l6-3v10l-6-3"
        }
        Text {
            textFormat: Text.PlainText
            objectName: "photoStatusText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.4
            color: ViewEnv.tokens.dim
            font: Style.ts(14)
            text: rec.phase === 3 ? (rec.errorMessage !== "" ? rec.errorMessage : ViewEnv.tr("Камера недоступна", ViewEnv.localeRev))
                : rec.phase === 0 ? ViewEnv.tr("Запрос камеры…", ViewEnv.localeRev) : ViewEnv.tr("Подключение…", ViewEnv.localeRev)
        }
        Rectangle {
            objectName: "galleryButton"
            visible: rec.phase === 3
            anchors.horizontalCenter: parent.horizontalCenter
            width: gallery.implicitWidth + 36
            height: 44
            radius: 14
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: ViewEnv.tokens.accent }
                GradientStop { position: 1; color: "#5B3BE8" }
            }
            Text {
                textFormat: Text.PlainText
                id: gallery
                anchors.centerIn: parent
                text: ViewEnv.tr("Выбрать из галереи", ViewEnv.localeRev)
                color: "white"
                font: Style.ts(14, 600)
            }
            ControlArea {
                anchors.fill: parent
                onClicked: rec.fallbackToGallery()
            }
        }
    }
    component CircleButton: Rectangle {
        property string icon
        property string label
        signal tapped()
        width: 44
        height: 44
        radius: 22
        color: "#59000000"
        SvgIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            size: 20
            strokeWidth: 2
            color: "white"
            path: parent.icon
        }
        ControlArea {
            accessibleName: parent.label
            anchors.fill: parent
            onClicked: parent.tapped()
        }
    }
    CircleButton {
        objectName: "photoClose"
        label: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        icon: "M6 6l12 12M18 6 6 18"
        onTapped: rec.cancel()
    }
    Row {
        visible: rec.phase === 1 || rec.phase === 2
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 34
        spacing: Math.max(24, (capture.width - 44 - 74 - 44) / 4)
        CircleButton {
            objectName: "photoFlip"
            label: ViewEnv.tr("Сменить камеру", ViewEnv.localeRev)
            anchors.verticalCenter: parent.verticalCenter
            icon: "M4 9a8 8 0 0 1 14-3l2 2M20 15a8 8 0 0 1-14 3l-2-2M20 4v4h-4M4 20v-4h4"
            onTapped: rec.flip()
        }
        Rectangle {
            objectName: "shutter"
            width: 74
            height: 74
            radius: 37
            color: "transparent"
            border.width: 4
            border.color: "white"
            Rectangle {
                anchors.fill: parent
                anchors.margins: 9
                radius: width / 2
                color: "white"
            }
            ControlArea {
                accessibleName: ViewEnv.tr("Снять", ViewEnv.localeRev)
                anchors.fill: parent
                onClicked: rec.shutter()
            }
        }
        Item {
            width: 44
            height: 44
        }
    }
}
