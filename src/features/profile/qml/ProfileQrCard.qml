import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Profile

// The QR poster of a profile link: eight colour themes, the avatar or the brand logo in the middle, and a
// button that copies the link. Theme and photo switch start afresh at every opening.
Item {
    id: root
    objectName: "profileQrCard"
    property var app: AppEnv.appState
    property string name: ""
    property string handle: ""
    property string avatarUrl: ""
    property string gradient: ""
    property string initials: ""
    property string userId: ""
    property int theme: 0
    property bool photo: true
    readonly property var t: ViewEnv.tokens
    readonly property var themes: [["#8B5CF6", "#3B82F6"], ["#22D3EE", "#3B82F6"], ["#A78BFA", "#EC4899"],
        ["#34D399", "#10B981"], ["#FB7185", "#F43F5E"], ["#F472B6", "#A855F7"], ["#F59E0B", "#EF4444"],
        ["#60A5FA", "#A78BFA"]]
    readonly property string link: app.profile.profileLink(handle, userId)
    readonly property string caption: handle !== "" ? "@" + handle.replace(/^[@＠\s]+/, "").trim() : name
    signal closeRequested()

    Rectangle {
        anchors.fill: parent
        color: root.t.scrim
        MouseArea {
            anchors.fill: parent
            onClicked: root.closeRequested()
        }
    }
    Rectangle {
        id: cardBox
        objectName: "qrCardBox"
        anchors.centerIn: parent
        width: 340
        height: Math.min(640, body.implicitHeight + 32)
        radius: 20
        color: root.t.panelStrong
        border.color: root.t.borderHi
        clip: true
        MouseArea { anchors.fill: parent }
        Column {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14
            Item {
                width: parent.width
                height: 30
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: ViewEnv.tr("Получить QR-код", ViewEnv.localeRev)
                    color: root.t.text
                    font: Style.ts(15, 700)
                }
                HoverButton {
                    objectName: "qrClose"
                    accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                    anchors.right: parent.right
                    width: 30
                    height: 30
                    radius: 15
                    hoverColor: root.t.hover
                    onTapped: root.closeRequested()
                    SvgIcon { path: "M6 6l12 12M18 6 6 18"; size: 14; color: root.t.dim }
                }
            }
            Rectangle {
                objectName: "qrPoster"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 248
                height: poster.implicitHeight + 32
                radius: 18
                color: "white"
                Column {
                    id: poster
                    x: 16
                    y: 16
                    spacing: 8
                    Item {
                        width: 216
                        height: 216
                        ProfileQrItem {
                            objectName: "qrCode"
                            anchors.fill: parent
                            text: root.link
                            from: root.themes[root.theme][0]
                            to: root.themes[root.theme][1]
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 54
                            height: 54
                            radius: 27
                            color: "white"
                            GradAvatar {
                                anchors.centerIn: parent
                                visible: root.photo
                                diameter: 46
                                gradient: root.gradient
                                initials: root.initials
                                initialsSize: 16
                                photo: root.avatarUrl
                            }
                            Image {
                                anchors.centerIn: parent
                                visible: !root.photo
                                width: 46
                                height: 46
                                source: "qrc:/Zelmor/Features/Profile/brand/logo.png"
                                fillMode: Image.PreserveAspectCrop
                            }
                        }
                    }
                    Text {
                        objectName: "qrCaption"
                        width: 216
                        horizontalAlignment: Text.AlignHCenter
                        text: root.caption
                        color: root.themes[root.theme][1]
                        font: Style.ts(18, 800)
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                text: ViewEnv.tr("Выберите фон", ViewEnv.localeRev)
                color: root.t.accentText
                font: Style.ts(12.5, 600)
            }
            Flow {
                width: parent.width
                spacing: 12
                Repeater {
                    model: root.themes.length
                    delegate: GradientFill {
                        required property int index
                        objectName: "qrTheme" + index
                        width: 60
                        height: 60
                        radius: 14
                        css: "linear-gradient(135deg," + root.themes[index][0] + "," + root.themes[index][1] + ")"
                        Rectangle {
                            anchors.fill: parent
                            radius: 14
                            color: "transparent"
                            border.width: 2.5
                            border.color: parent.index === root.theme ? "white" : "transparent"
                        }
                        ControlArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            accessibleName: ViewEnv.tr("Тема", ViewEnv.localeRev) + " " + (parent.index + 1)
                            accessibleRole: Accessible.RadioButton
                            checked: parent.index === root.theme
                            onClicked: root.theme = parent.index
                        }
                    }
                }
            }
            Item {
                width: parent.width
                height: 24
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: ViewEnv.tr("Фото профиля", ViewEnv.localeRev)
                    color: root.t.text
                    font: Style.ts(13.5)
                }
                Rectangle {
                    objectName: "qrPhotoSwitch"
                    anchors.right: parent.right
                    width: 42
                    height: 24
                    radius: 12
                    color: root.photo ? root.t.accent : root.t.border
                    Behavior on color { ColorAnimation { duration: 150 } }
                    Rectangle {
                        width: 18
                        height: 18
                        radius: 9
                        y: 3
                        x: root.photo ? parent.width - width - 3 : 3
                        color: "white"
                        Behavior on x { NumberAnimation { duration: 150 } }
                    }
                    ControlArea {
                        anchors.fill: parent
                        accessibleName: ViewEnv.tr("Фото профиля", ViewEnv.localeRev)
                        accessibleRole: Accessible.CheckBox
                        checked: root.photo
                        onClicked: root.photo = !root.photo
                    }
                }
            }
            GradientFill {
                objectName: "qrCopy"
                width: parent.width
                height: 46
                radius: 13
                css: "linear-gradient(90deg," + root.themes[root.theme][0] + "," + root.themes[root.theme][1] + ")"
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: ViewEnv.tr("Копировать", ViewEnv.localeRev)
                    color: "white"
                    font: Style.ts(14, 700)
                }
                ControlArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.app.profile.copyText(root.link, ViewEnv.tr("Ссылка скопирована", ViewEnv.localeRev))
                }
            }
        }
    }
}
