import QtQuick
import Zelmor
import Zelmor.Widgets

// The small incoming-call window: the caller's pulsing avatar, name and kind of call, and the decline,
// accept-with-video and accept buttons.
Rectangle {
    id: root
    property var card: null
    property var callPalette: null
    readonly property color brand: root.callPalette ? root.callPalette.brand : "#7C5CFF"
    color: "#0E0E14"
    radius: 20
    border.width: 1
    border.color: "#22222B"

    MouseArea {
        anchors.fill: parent
        DragHandler {
            target: null
            onActiveChanged: if (active) WindowControls.startDrag()
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 14
        Item {
            id: pulse
            width: 88
            height: 88
            anchors.horizontalCenter: parent.horizontalCenter
            property real t: 0
            NumberAnimation on t {
                from: 0
                to: 1
                duration: 1400
                loops: Animation.Infinite
                running: !ViewEnv.reduceMotion
            }
            Rectangle {
                anchors.centerIn: parent
                width: 64 + 24 * pulse.t
                height: width
                radius: width / 2
                color: "transparent"
                border.width: 2
                border.color: root.brand
                opacity: (1 - pulse.t) * 0.7
            }
            Rectangle {
                anchors.centerIn: parent
                width: 64
                height: 64
                radius: 32
                color: root.brand
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: root.card ? root.card.initials : "?"
                    color: "white"
                    font.pixelSize: 21
                    font.weight: Font.DemiBold
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "incomingName"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 40)
            text: root.card ? root.card.callerName : ""
            color: "white"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            textFormat: Text.PlainText
            objectName: "incomingKind"
            anchors.horizontalCenter: parent.horizontalCenter
            text: (root.card && root.card.video ? ViewEnv.tr("Входящий видеозвонок", ViewEnv.localeRev)
                                                : ViewEnv.tr("Входящий звонок", ViewEnv.localeRev)) + "…"
            color: "#9A9AA8"
            font.pixelSize: 12
        }
        Row {
            id: answers
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 18
            Repeater {
                model: [
                    { key: "decline", label: "Отклонить", fill: "#E8344A", icon: "M5 4h4l2 5-2.5 1.5a11 11 0 0 0 5 5L15 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 6a2 2 0 0 1 2-2", rot: 135 },
                    { key: "video", label: "С видео", fill: "#1B1B22", icon: "M3 7h12v10H3ZM15 10l6-3v10l-6-3", rot: 0 },
                    { key: "accept", label: "Принять", fill: "", icon: "M5 4h4l2 5-2.5 1.5a11 11 0 0 0 5 5L15 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 6a2 2 0 0 1 2-2", rot: 0 }
                ]
                delegate: Column {
                    id: choice
                    required property var modelData
                    spacing: 6
                    Rectangle {
                        objectName: "incoming_" + choice.modelData.key
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 50
                        height: 50
                        radius: 25
                        color: choice.modelData.fill !== "" ? choice.modelData.fill : root.brand
                        border.width: choice.modelData.key === "video" ? 1 : 0
                        border.color: "#33FFFFFF"
                        SvgIcon {
                            anchors.centerIn: parent
                            size: 20
                            width: 20
                            height: 20
                            rotation: choice.modelData.rot
                            path: choice.modelData.icon
                            viewBox: "0 0 24 24"
                            strokeWidth: 1.8
                            color: choice.modelData.key === "accept" && root.callPalette ? root.callPalette.onBrand : "white"
                        }
                        // Tab stops named by their labels; the window opens with the keys on "Принять", arrows
                        // go along the three.
                        ControlArea {
                            id: answer
                            objectName: "incomingKey_" + choice.modelData.key
                            anchors.fill: parent
                            accessibleName: ViewEnv.tr(choice.modelData.label, ViewEnv.localeRev)
                            focus: choice.modelData.key === "accept"
                            Keys.onLeftPressed: Access.stepFocus(answer, false, answers)
                            Keys.onRightPressed: Access.stepFocus(answer, true, answers)
                            onClicked: {
                                if (root.card === null)
                                    return
                                if (choice.modelData.key === "decline")
                                    root.card.decline()
                                else
                                    root.card.accept(choice.modelData.key === "video")
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: ViewEnv.tr(choice.modelData.label, ViewEnv.localeRev)
                        objectName: "incomingLabel_" + choice.modelData.key
                        color: "#C8C8D2"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }
}
