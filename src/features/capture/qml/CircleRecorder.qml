import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture

// The round recorder above the composer: the camera picture in the note's frame, the neighbouring shapes to
// drag to, the camera switch and the status line. It records as soon as the camera is up.
Item {
    id: recorder
    required property CircleHoldController controller
    property var app: null
    signal closeRequested()

    objectName: "circleRecorder"
    focus: true
    Keys.onEscapePressed: rec.closeNow()

    CircleRecorderModel {
        id: rec
        appState: recorder.app
        controller: recorder.controller
        onClosed: recorder.closeRequested()
        Component.onCompleted: start()
    }

    // A tap beside the frame cancels unless recording.
    MouseArea {
        anchors.fill: parent
        onClicked: rec.tapOutside()
    }
    Column {
        anchors.centerIn: parent
        spacing: 26
        Item {
            id: carousel
            width: 280
            height: 280
            property real drag: 0
            anchors.horizontalCenter: parent.horizontalCenter
            Repeater {
                model: [-1, 1]
                Rectangle {
                    required property int modelData
                    readonly property string sideShape: RecorderRules.shapeAt(rec.shape, modelData)
                    visible: Math.abs(carousel.drag) > 4
                    x: modelData < 0 ? -84 - 24 : 280 + 24
                    y: (280 - 84) / 2
                    width: 84
                    height: 84
                    radius: RecorderRules.shapeRadius(sideShape, 84)
                    color: ViewEnv.tokens.panelStrong
                    border.width: 1.5
                    border.color: ViewEnv.tokens.borderHi
                    MouseArea {
                        anchors.fill: parent
                        onClicked: rec.switchShape(parent.modelData)
                    }
                }
            }
            Rectangle {
                id: frame
                objectName: "circleFrame"
                x: carousel.drag
                width: 280
                height: 280
                radius: RecorderRules.shapeRadius(rec.shape, 280)
                Behavior on radius { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
                color: ViewEnv.tokens.panelStrong
                clip: true
                CameraPreview {
                    objectName: "circlePreview"
                    anchors.fill: parent
                    visible: rec.previewLive
                    frame: rec.frame
                    mirrored: false
                    zoom: rec.previewScale
                    radius: frame.radius
                }
                Column {
                    objectName: "circlePlaceholder"
                    visible: !rec.previewLive
                    anchors.centerIn: parent
                    width: parent.width - 40
                    spacing: 14
                    SvgIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 40
                        height: 40
                        size: 40
                        strokeWidth: 1.6
                        color: ViewEnv.tokens.faint
                        path: rec.phase === 3 ? "M3 7h12v10H3zM15 10l6-3v10l-6-3M2 2l20 20" : "M3 7h12v10H3zM15 10l6-3v10l-6-3"
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "circlePlaceholderText"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        lineHeight: 1.4
                        color: ViewEnv.tokens.dim
                        font: Style.ts(13)
                        text: rec.phase === 3 ? (rec.errorMessage !== "" ? rec.errorMessage : ViewEnv.tr("Камера недоступна", ViewEnv.localeRev))
                            : rec.phase === 0 ? ViewEnv.tr("Запрос камеры…", ViewEnv.localeRev) : ViewEnv.tr("Подключение…", ViewEnv.localeRev)
                    }
                }
                Rectangle {
                    objectName: "cameraSwitch"
                    visible: rec.phase === 1 || rec.phase === 2
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 4 + frame.radius * 0.29
                    width: 40
                    height: 40
                    radius: 20
                    color: "#8C000000"
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        size: 18
                        strokeWidth: 1.9
                        color: "white"
                        path: "M4 9a8 8 0 0 1 14-3l2 2M20 15a8 8 0 0 1-14 3l-2-2M20 4v4h-4M4 20v-4h4"
                    }
                    ControlArea {
                        accessibleName: ViewEnv.tr("Сменить камеру", ViewEnv.localeRev)
                        anchors.fill: parent
                        enabled: !rec.switching
                        onClicked: rec.switchCamera()
                    }
                }
                DragHandler {
                    target: null
                    xAxis.enabled: true
                    yAxis.enabled: false
                    onTranslationChanged: carousel.drag = translation.x
                    onActiveChanged: {
                        if (!active) {
                            if (Math.abs(carousel.drag) > 56)
                                rec.switchShape(carousel.drag >= 0 ? -1 : 1)
                            carousel.drag = 0
                        }
                    }
                }
                PinchHandler {
                    target: null
                    onActiveChanged: if (active) rec.pinchStarted()
                    onActiveScaleChanged: rec.pinchUpdated(activeScale)
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "circleStatus"
            visible: rec.phase === 0 || rec.phase === 3
            anchors.horizontalCenter: parent.horizontalCenter
            text: rec.phase === 0 ? ViewEnv.tr("Подождите…", ViewEnv.localeRev) : ViewEnv.tr("Проверьте разрешения и попробуйте снова", ViewEnv.localeRev)
            color: ViewEnv.tokens.text
            opacity: 0.6
            font: Style.ts(12.5)
        }
    }
}
