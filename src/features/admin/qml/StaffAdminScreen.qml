import QtQuick
import Zelmor.Widgets

// "Администрирование": the host of the web administration panel at `address`.
Rectangle {
    id: root
    property string address: ""
    signal closeRequested()

    color: ViewEnv.tokens.panel
    focus: true
    Keys.onBackPressed: event => { root.closeRequested(); event.accepted = true }

    InputSink {}
    Rectangle {
        id: header
        width: parent.width
        height: 52
        color: ViewEnv.tokens.headerBg
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: ViewEnv.tokens.border }
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                objectName: "staffAdminBack"
                text: "‹"
                font.pixelSize: 26
                color: ViewEnv.tokens.text
                TapHandler { onTapped: root.closeRequested() }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: ViewEnv.tr("Администрирование", ViewEnv.localeRev)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 17
                font.bold: true
                color: ViewEnv.tokens.text
            }
        }
    }
    StaffAdminFrame {
        visible: root.address !== ""
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        address: root.address
    }
    Text {
        objectName: "staffAdminEmpty"
        visible: root.address === ""
        anchors.centerIn: parent
        text: ViewEnv.tr("Не удалось открыть админ-панель", ViewEnv.localeRev)
        textFormat: Text.PlainText
        color: ViewEnv.tokens.dim
    }
}
