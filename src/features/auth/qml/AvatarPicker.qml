import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The round photo picker of the profile step: the chosen photo, or the name's initial on the name's
// gradient; a camera badge; "Добавить фото" or "Убрать" below.
Column {
    id: root
    property string name: ""
    property url photo: ""
    property bool hasPhoto: false
    readonly property var colors: SignInSession.avatarColors(name)
    signal pick()
    signal clear()

    spacing: 6

    Item {
        objectName: "auth-avatar-picker"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 76
        height: 76
        Accessible.role: Accessible.Button
        Accessible.name: ViewEnv.tr(root.hasPhoto ? "Изменить фото" : "Добавить фото", ViewEnv.localeRev)

        GradientFill {
            id: circle
            width: 72
            height: 72
            radius: 36
            visible: !root.hasPhoto
            css: "linear-gradient(135deg," + root.colors[0] + "," + root.colors[1] + ")"
            Text {
                anchors.centerIn: parent
                text: SignInSession.avatarInitial(root.name)
                textFormat: Text.PlainText
                color: "white"
                font: Style.ts(26, 700)
            }
        }
        Image {
            id: picture
            objectName: "avatarPhoto"
            width: 72
            height: 72
            visible: false
            source: root.photo
            fillMode: Image.PreserveAspectCrop
        }
        RoundedPicture {
            width: 72
            height: 72
            visible: root.hasPhoto && picture.status === Image.Ready
            source: picture
            radius: 36
        }
        Rectangle {
            width: 72
            height: 72
            radius: 36
            color: "transparent"
            border.width: 2
            border.color: area.containsMouse ? "#60FFFFFF" : "#20FFFFFF"
            Behavior on border.color { ColorAnimation { duration: 200 } }
        }
        GradientFill {
            x: 76 - 24
            y: 76 - 24
            width: 24
            height: 24
            radius: 12
            css: "linear-gradient(135deg,#7C5CFF,#5B3BE8)"
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: "transparent"
                border.width: 2
                border.color: "#140E22"
            }
            Text {
                anchors.centerIn: parent
                text: "\ue064"
                font.family: "lucide"
                font.pixelSize: 12
                color: "white"
            }
        }
        ControlArea {
            accessibleName: ViewEnv.tr("Фото профиля", ViewEnv.localeRev)
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.pick()
        }
    }
    Text {
        objectName: "avatarAction"
        anchors.horizontalCenter: parent.horizontalCenter
        text: ViewEnv.tr(root.hasPhoto ? "Убрать" : "Добавить фото", ViewEnv.localeRev)
        textFormat: Text.PlainText
        color: root.hasPhoto ? "#FF6B6B" : "#8CF4F1FF"
        font: Style.ts(11, 500)
        ControlArea {
            accessibleName: ViewEnv.tr(root.hasPhoto ? "Удалить" : "Добавить фото", ViewEnv.localeRev)
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.hasPhoto ? root.clear() : root.pick()
        }
    }
}
