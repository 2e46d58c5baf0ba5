import QtQuick
import Zelmor.Widgets

// The line under a text the service refused: that it was not sent and why, and the control that sends it again
// (deleting it is the message menu's "Удалить", as for a failed album).
Row {
    id: line
    property string reason: ""
    property color color: "white"
    property real fontScale: 1
    property real maxWidth: 400
    signal retry()

    topPadding: 4
    spacing: 10
    Text {
        objectName: "sendFailedText"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, Math.max(40, line.maxWidth - retryLabel.implicitWidth - line.spacing))
        text: ViewEnv.tr("Не отправлено", ViewEnv.localeRev) + (line.reason !== "" ? ": " + line.reason : "")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Style.ts(11.5 * line.fontScale)
        color: line.color
        opacity: 0.85
    }
    Text {
        id: retryLabel
        objectName: "sendRetry"
        anchors.verticalCenter: parent.verticalCenter
        text: ViewEnv.tr("Повторить", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.ts(11.5 * line.fontScale, 600)
        color: line.color
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: line.retry()
        }
    }
}
