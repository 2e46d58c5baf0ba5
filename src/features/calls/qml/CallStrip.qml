import QtQuick
import Zelmor.Widgets

// The bar of a running call across the top of the main window while its call window is minimised; a click
// brings the call window forward.
Rectangle {
    id: root
    property var calls: null
    property var callPalette: null
    readonly property bool shown: root.calls !== null && root.calls.inCall && root.calls.callPhase !== "ended"
                                  && root.calls.callMinimized
    readonly property bool active: root.shown && root.calls.callPhase === "active"
    readonly property color ink: root.callPalette ? root.callPalette.onBrand : "white"

    visible: root.shown
    height: root.shown ? 36 : 0
    color: root.callPalette ? root.callPalette.brand : "#7C5CFF"

    Row {
        x: 12
        width: root.width - 24
        height: parent.height
        spacing: 9
        Item {
            width: 14
            height: parent.height
            Equalizer {
                anchors.centerIn: parent
                visible: root.active
                barHeight: 12
                color: root.ink
                active: root.active && root.calls.callSpeaking
            }
            SvgIcon {
                anchors.centerIn: parent
                visible: !root.active
                size: 14
                width: 14
                height: 14
                viewBox: "0 0 24 24"
                strokeWidth: 1.8
                color: root.ink
                path: "M5 4h4l2 5-2.5 1.5a11 11 0 0 0 5 5L15 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 6a2 2 0 0 1 2-2"
            }
        }
        Text {
            objectName: "callStripTitle"
            width: parent.width - 23 - back.width - 9
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Style.ts(12.5, 600)
            color: root.ink
            text: root.shown ? root.calls.callChatName + " · "
                               + (root.active ? root.callPalette.fmtCallDuration(root.calls.callSeconds)
                                              : ViewEnv.tr("Вызов…", ViewEnv.localeRev))
                             : ""
        }
        Text {
            id: back
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            font: Style.ts(11.5, 600)
            color: root.ink
            opacity: 0.72
            text: ViewEnv.tr("Вернуться", ViewEnv.localeRev)
        }
    }
    ControlArea {
        anchors.fill: parent
        enabled: root.shown
        cursorShape: Qt.PointingHandCursor
        onClicked: root.calls.focusCall()
    }
}
