import QtQuick
import Zelmor.Widgets

// The whole content of a call message: the direction arrow on its tile, title and subtitle, and the button
// that calls back.
Row {
    id: call
    property string title
    property string subtitle
    property bool outgoing
    property bool missed
    property color bodyColor: ViewEnv.tokens.text
    property color metaColor: ViewEnv.tokens.faint
    // On the accent bubble the accent would vanish: the glyph goes white there.
    property bool accentGround: false
    signal callBack()

    readonly property color accent: missed ? (ViewEnv.dark ? "#FF7A8A" : "#C42A3E")
        : accentGround ? "white" : ViewEnv.tokens.accent

    objectName: "callRow"
    spacing: 10

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        radius: 11
        color: Qt.rgba(call.accent.r, call.accent.g, call.accent.b, 0.14)
        SvgIcon {
            anchors.centerIn: parent
            width: 15
            height: 15
            size: 15
            strokeWidth: 2
            color: call.accent
            rotation: (call.outgoing ? -0.6 : 2.5) * 180 / Math.PI
            path: "M5 12h14M13 6l6 6-6 6"
        }
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text {
            objectName: "callTitle"
            text: call.title
            textFormat: Text.PlainText
            font: Style.ts(13.5, 600)
            color: call.missed ? call.accent : call.bodyColor
        }
        Text {
            objectName: "callSubtitle"
            text: call.subtitle
            textFormat: Text.PlainText
            font: Style.ts(11.5)
            color: call.metaColor
        }
    }
    Item {
        width: 6
        height: 1
    }
    Rectangle {
        objectName: "callBackButton"
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        radius: 10
        color: back.containsMouse ? Qt.rgba(call.metaColor.r, call.metaColor.g, call.metaColor.b, 0.12) : "transparent"
        border.width: 1
        border.color: Qt.rgba(call.metaColor.r, call.metaColor.g, call.metaColor.b, 0.35)
        SvgIcon {
            anchors.centerIn: parent
            width: 15
            height: 15
            size: 15
            strokeWidth: 1.8
            color: call.bodyColor
            path: "M22 16.9v3a2 2 0 0 1-2.2 2 19.8 19.8 0 0 1-8.6-3.1 19.5 19.5 0 0 1-6-6A19.8 19.8 0 0 1 2.1 4.2 2 2 0 0 1 4.1 2h3a2 2 0 0 1 2 1.7c.1.9.4 1.8.7 2.7a2 2 0 0 1-.5 2.1L8 9.8a16 16 0 0 0 6 6l1.3-1.3a2 2 0 0 1 2.1-.4c.9.3 1.8.6 2.7.7a2 2 0 0 1 1.7 2Z"
        }
        MouseArea {
            id: back
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: call.callBack()
        }
    }
}
