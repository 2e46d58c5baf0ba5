import QtQuick
import Zelmor.Widgets

// The main area of a one-to-one call while the other side is not there: the chat's avatar and name and
// "Соединение…" until the room is connected, "Вызов…" after.
Item {
    id: root
    property string chatName: ""
    property string initials: ""
    property string gradient: ""
    property string avatarUrl: ""
    property bool connecting: true

    Column {
        anchors.centerIn: parent
        GradAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            diameter: 96
            initialsSize: 30
            gradient: root.gradient !== "" ? root.gradient : "linear-gradient(135deg,#5C8CFF,#7C5CFF)"
            initials: root.initials
            photo: root.avatarUrl
        }
        Item { width: 1; height: 16 }
        Text {
            objectName: "callingName"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.chatName
            color: "#F2F2F5"
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "callingState"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.connecting ? ViewEnv.tr("Соединение…", ViewEnv.localeRev) : ViewEnv.tr("Вызов…", ViewEnv.localeRev)
            color: "#9A9AA8"
            font.pixelSize: 13
        }
    }
}
