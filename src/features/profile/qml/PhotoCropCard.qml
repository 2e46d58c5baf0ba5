import QtQuick
import QtQuick.Controls.Basic
import Zelmor.Widgets
import Zelmor.Features.Profile

// The cropper card: title, hint or error line, the crop box with the image, the zoom slider and the buttons.
Rectangle {
    id: root
    objectName: "photoCropCard"
    property PhotoCropModel model: null
    readonly property var tokens: ViewEnv.tokens
    width: Math.max(box.width, 280) + 48
    height: column.implicitHeight + 48
    radius: 22
    color: tokens.panelStrong
    border.color: tokens.border
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons } // taps on the card stay on it

    Column {
        id: column
        x: 24; y: 24
        width: parent.width - 48
        spacing: 14
        Text {
            text: ViewEnv.tr("Выберите область", ViewEnv.localeRev)
            color: root.tokens.text
            font: Style.ts(17, 700)
        }
        Text {
            objectName: "photoCropHint"
            width: parent.width
            wrapMode: Text.WordWrap
            text: root.model && root.model.failed
                  ? ViewEnv.tr("Формат не поддерживается. Выберите фото JPG или PNG.", ViewEnv.localeRev)
                  : ViewEnv.tr("Перетащите и прокрутите для масштаба", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: root.model && root.model.failed ? "#E8657A" : root.tokens.dim
            font: Style.ts(13)
        }
        Rectangle {
            id: box
            objectName: "photoCropBox"
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.model ? root.model.cropW : 280
            height: root.model ? root.model.cropH : 280
            radius: root.model && root.model.avatar ? height / 2 : 18
            color: root.tokens.panelChat
            // The image, clipped to the box's shape (a circle for an avatar); the border is drawn over it.
            Item {
                anchors.fill: parent
                layer.enabled: true
                layer.effect: RoundedClip { radius: box.radius }
            PhotoCropImage {
                objectName: "photoCropImage"
                model: root.model
                visible: root.model !== null && root.model.ready
                width: root.model ? root.model.imageWidth * root.model.drawScale : 0
                height: root.model ? root.model.imageHeight * root.model.drawScale : 0
                x: (box.width - width) / 2 + (root.model ? root.model.offsetX : 0)
                y: (box.height - height) / 2 + (root.model ? root.model.offsetY : 0)
            }
            }
            Rectangle {
                anchors.fill: parent
                radius: box.radius
                color: "transparent"
                border.width: 2
                border.color: root.tokens.borderHi
            }
            MouseArea {
                anchors.fill: parent
                enabled: root.model !== null && root.model.ready
                onPressed: (mouse) => root.model.beginGesture(mouse.x, mouse.y)
                onPositionChanged: (mouse) => root.model.updateGesture(1, mouse.x, mouse.y)
                onWheel: (wheel) => root.model.wheel(wheel.angleDelta.y)
            }
            PinchHandler {
                target: null
                onActiveChanged: if (active) root.model.beginGesture(centroid.position.x, centroid.position.y)
                onActiveScaleChanged: root.model.updateGesture(activeScale, centroid.position.x, centroid.position.y)
            }
        }
        Slider {
            objectName: "photoCropSlider"
            width: parent.width
            from: 1
            to: 4
            value: root.model ? root.model.scale : 1
            onMoved: root.model.setScale(value)
            Accessible.name: ViewEnv.tr("Масштаб", ViewEnv.localeRev)
        }
        Item {
            width: parent.width
            height: done.height
            Row {
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: [
                        { name: "photoCropReset", label: ViewEnv.tr("Сброс", ViewEnv.localeRev) },
                        { name: "photoCropCancel", label: ViewEnv.tr("Отмена", ViewEnv.localeRev) }
                    ]
                    delegate: Text {
                        required property var modelData
                        required property int index
                        objectName: modelData.name
                        padding: 8
                        text: modelData.label
                        textFormat: Text.PlainText
                        color: root.tokens.dim
                        font: Style.ts(14, 600)
                        ControlArea {
                            anchors.fill: parent
                            onClicked: if (parent.index === 0) root.model.reset(); else root.model.cancel()
                        }
                    }
                }
            }
            Rectangle {
                id: done
                objectName: "photoCropDone"
                anchors.right: parent.right
                width: doneText.implicitWidth + 32
                height: 38
                radius: 12
                color: root.tokens.accent
                opacity: root.model && root.model.ready && !root.model.busy ? 1 : 0.5
                Text {
                    id: doneText
                    anchors.centerIn: parent
                    text: ViewEnv.tr("Готово", ViewEnv.localeRev)
                    color: "white"
                    font: Style.ts(14, 700)
                }
                ControlArea {
                    anchors.fill: parent
                    enabled: root.model !== null && root.model.ready && !root.model.busy
                    onClicked: root.model.save()
                }
            }
        }
    }
}
