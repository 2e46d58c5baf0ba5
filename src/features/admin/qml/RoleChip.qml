import QtQuick
import Zelmor.Widgets

// A member's role after the name: "Владелец", the admin's title (or "Админ"), or nothing.
Rectangle {
    id: root
    property string role: ""
    property string title: ""
    readonly property bool shown: role === "owner" || role === "admin"

    visible: shown
    implicitWidth: shown ? label.implicitWidth + 12 : 0
    implicitHeight: shown ? label.implicitHeight + 4 : 0
    radius: 8
    color: role === "owner" ? "#33FFC15C" : ViewEnv.tokens.accentSoft

    Text {
        id: label
        anchors.centerIn: parent
        text: root.role === "owner" ? ViewEnv.tr("Владелец", ViewEnv.localeRev)
            : root.title !== "" ? root.title : ViewEnv.tr("Админ", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.ts(11.5, 600)
        color: root.role === "owner" ? "#FFC15C" : ViewEnv.tokens.accentText
    }
}
