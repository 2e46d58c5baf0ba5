import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// The modal panel "Устройства" over the call view: the microphones, cameras and audio outputs with the chosen
// one marked. A click on the dimmed area, the cross or Escape closes it; it stays open after a choice.
Rectangle {
    id: root
    property var devices: null
    property var callPalette: null
    readonly property alias lines: lines
    signal closeRequested()

    objectName: "devicesPopover"
    color: "#8C000000"

    DevicePopoverModel {
        id: lines
        devices: root.devices
    }
    // A modal of the call window: it takes the keys while open, Tab goes round its own controls, Escape closes it
    // and the keys go back where they were.
    Keys.onEscapePressed: root.closeRequested()
    InputSink {
        objectName: "devicesScrim"
        onClicked: root.closeRequested()
    }
    Rectangle {
        id: panel
        objectName: "devicesPanel"
        anchors.centerIn: parent
        width: Math.min(400, root.width - 24)
        height: lines.loading ? 80 : Math.min(440, root.height - 24, body.implicitHeight + 28)
        radius: 14
        color: "#131318"
        border.width: 1
        border.color: "#26262F"
        clip: true
        // Clicks inside the panel stay inside it.
        MouseArea {
            anchors.fill: parent
        }
        CallSpinner {
            objectName: "devicesSpinner"
            anchors.centerIn: parent
            visible: lines.loading
            color: root.callPalette ? root.callPalette.accent : "#A28CFF"
        }
        Flickable {
            anchors.fill: parent
            anchors.margins: 14
            visible: !lines.loading
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: body
                width: parent.width
                spacing: 2
                Item {
                    width: parent.width
                    height: 34
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        color: "#F1F1F5"
                        font: Style.ts(15, 600)
                        text: ViewEnv.tr("Устройства", ViewEnv.localeRev)
                    }
                    Item {
                        objectName: "devicesClose"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28
                        height: 28
                        SvgIcon {
                            anchors.centerIn: parent
                            size: 14; width: 14; height: 14
                            viewBox: "0 0 24 24"
                            strokeWidth: 1.8
                            color: "#8E8E9C"
                            path: "M18 6 6 18M6 6l12 12"
                        }
                        ControlArea {
                            accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.closeRequested()
                        }
                    }
                }
                Repeater {
                    model: lines
                    delegate: Item {
                        id: line
                        required property int index
                        required property bool isCaption
                        required property string text
                        required property bool selected
                        objectName: isCaption ? "devicesCaption_" + text : "deviceRow_" + text
                        width: body.width
                        height: isCaption ? 30 : 36
                        Text {
                            visible: line.isCaption
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 6
                            textFormat: Text.PlainText
                            color: "#8E8E9C"
                            font: Style.ts(11, 600)
                            text: line.text
                        }
                        Rectangle {
                            visible: !line.isCaption
                            anchors.fill: parent
                            radius: 9
                            color: rowArea.containsMouse ? "#24242C" : "transparent"
                            Text {
                                x: 10
                                width: parent.width - 20 - (check.visible ? check.width + 8 : 0)
                                anchors.verticalCenter: parent.verticalCenter
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                color: line.selected ? "#F1F1F5" : "#A7A3C2"
                                font: Style.ts(13)
                                text: line.text
                            }
                            SvgIcon {
                                id: check
                                objectName: "deviceCheck"
                                visible: line.selected
                                anchors.right: parent.right
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                size: 14; width: 14; height: 14
                                viewBox: "0 0 24 24"
                                strokeWidth: 2.2
                                color: root.callPalette ? root.callPalette.accent : "#A28CFF"
                                path: "M5 12l5 5L20 7"
                            }
                            ControlArea {
                                id: rowArea
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: lines.choose(line.index)
                            }
                        }
                    }
                }
            }
        }
    }
}
