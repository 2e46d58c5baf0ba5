import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Profile

// "Редактировать профиль": the editor over the whole window while the own profile's editor is open. Name,
// username, bio and the gradients are saved together; photos, banner removal and the track apply at once.
Item {
    id: root
    objectName: "editProfileOverlay"
    readonly property var app: AppEnv.appState
    readonly property var own: app ? app.ownProfile : null
    readonly property var edit: own ? own.edit : ({})
    readonly property string statusText: {
        switch (form.status) {
        case "checking": return ViewEnv.tr("Проверка…", ViewEnv.localeRev)
        case "ok": return ViewEnv.tr("Имя свободно", ViewEnv.localeRev)
        case "taken": return ViewEnv.tr("Имя уже занято", ViewEnv.localeRev)
        default: return ViewEnv.tr("От 3 символов: латиница, цифры и подчёркивания", ViewEnv.localeRev)
        }
    }
    readonly property color statusColor: form.status === "ok" ? ViewEnv.tokens.online
        : (form.status === "taken" || form.status === "invalid") ? "#E8657A" : ViewEnv.tokens.faint

    EditProfileForm {
        id: form
        app: root.app
    }
    OwnPhotoPick {
        id: photos
        app: root.app
    }
    property bool pickBanner: false
    FileDialog {
        id: photoDialog
        currentFolder: PickerFolder.folder
        title: ViewEnv.tr("Выберите фото", ViewEnv.localeRev)
        fileMode: FileDialog.OpenFile
        nameFilters: [ViewEnv.tr("Изображения", ViewEnv.localeRev) + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
        onAccepted: { PickerFolder.remember(selectedFile); photos.pick(selectedFile.toString(), root.pickBanner) }
    }
    function pickPhoto(banner) {
        root.pickBanner = banner
        photoDialog.open()
    }

    Rectangle {
        anchors.fill: parent
        color: ViewEnv.tokens.scrim
        InputSink {
            screen: root
            onClicked: if (root.own) root.own.closeEditProfile()
        }
    }
    Rectangle {
        id: panel
        objectName: "editProfilePanel"
        width: Math.min(440, root.width - 32)
        height: Math.min(body.implicitHeight + header.height + 24, root.height * 0.9)
        anchors.centerIn: parent
        radius: 22
        color: ViewEnv.tokens.panelStrong
        border.color: ViewEnv.tokens.borderHi
        clip: true
        MouseArea { anchors.fill: parent } // taps inside stay inside

        Item {
            id: header
            width: parent.width
            height: 56
            HoverButton {
                objectName: "editProfileClose"
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 18
                hoverColor: ViewEnv.tokens.hover
                onTapped: if (root.own) root.own.closeEditProfile()
                SvgIcon { width: 16; height: 16; path: "M6 6l12 12M18 6L6 18"; color: ViewEnv.tokens.dim }
            }
            Text {
                anchors.centerIn: parent
                text: ViewEnv.tr("Редактировать профиль", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(16, 700)
                color: ViewEnv.tokens.text
            }
            Rectangle {
                objectName: "editProfileSave"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: saveLabel.implicitWidth + 28
                height: 32
                radius: 16
                opacity: root.own && root.own.saving ? 0.6 : 1
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: ViewEnv.tokens.accent }
                    GradientStop { position: 1; color: "#5B3BE8" }
                }
                Text {
                    id: saveLabel
                    anchors.centerIn: parent
                    text: ViewEnv.tr("Сохранить", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(13, 600)
                    color: "white"
                }
                ControlArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: form.save()
                }
            }
        }
        Flickable {
            y: header.height
            width: parent.width
            height: parent.height - header.height
            contentHeight: body.implicitHeight
            clip: true
            Column {
                id: body
                x: 18
                width: parent.width - 36
                spacing: 10
                bottomPadding: 18
                Item {
                    width: parent.width
                    height: 162
                    GradientFill {
                        id: bannerStrip
                        width: parent.width
                        height: 120
                        radius: 14
                        css: (root.edit.banner || "").startsWith("linear-gradient") ? root.edit.banner
                            : "linear-gradient(135deg," + Style.hex(ViewEnv.tokens.coverA) + "," + Style.hex(ViewEnv.tokens.coverB) + ")"
                        Image {
                            anchors.fill: parent
                            visible: root.own !== null && root.own.bannerUrl !== ""
                            source: !root.own || root.own.bannerUrl === "" ? ""
                                : AvatarLook.photoSource(root.own.bannerUrl, root.own.photoVersion, Screen.devicePixelRatio,
                                                         parent.width, AvatarLook.generation)
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                    }
                    EditChip {
                        objectName: "editBannerChip"
                        anchors.right: bannerStrip.right
                        anchors.bottom: bannerStrip.bottom
                        anchors.margins: 8
                        label: ViewEnv.tr("Изменить баннер", ViewEnv.localeRev)
                        onTapped: root.pickPhoto(true)
                    }
                    EditChip {
                        objectName: "removeBannerChip"
                        visible: root.own !== null && root.own.bannerUrl !== ""
                        anchors.right: bannerStrip.right
                        anchors.top: bannerStrip.top
                        anchors.margins: 8
                        label: ViewEnv.tr("Убрать", ViewEnv.localeRev)
                        onTapped: root.own.removeBanner()
                    }
                    GradAvatar {
                        objectName: "editAvatar"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 120 - 41
                        diameter: 82
                        gradient: root.edit.av || ""
                        initials: form.previewInitials
                        photo: root.own ? root.own.avatarUrl : ""
                        photoVersion: root.own ? root.own.photoVersion : 0
                        ControlArea {
                            accessibleName: ViewEnv.tr("Фото профиля", ViewEnv.localeRev)
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.pickPhoto(false)
                        }
                    }
                }
                EditLabel { text: ViewEnv.tr("АВАТАР", ViewEnv.localeRev) }
                Row {
                    spacing: 12
                    Repeater {
                        model: form.avatars()
                        OwnSwatch {
                            required property string modelData
                            required property int index
                            accessibleName: ViewEnv.tr("Аватар", ViewEnv.localeRev) + " " + (index + 1)
                            css: modelData
                            chosen: root.edit.av === modelData
                            onTapped: root.own.patchEditProfile({av: modelData})
                        }
                    }
                }
                EditLabel { text: ViewEnv.tr("БАННЕР", ViewEnv.localeRev) }
                Row {
                    spacing: 10
                    Repeater {
                        model: form.banners()
                        OwnSwatch {
                            required property string modelData
                            required property int index
                            accessibleName: ViewEnv.tr("Баннер", ViewEnv.localeRev) + " " + (index + 1)
                            round: false
                            css: modelData
                            chosen: root.edit.banner === modelData
                            onTapped: root.own.patchEditProfile({banner: modelData})
                        }
                    }
                }
                EditLabel { text: ViewEnv.tr("ИМЯ", ViewEnv.localeRev) }
                EditField {
                    objectName: "editName"
                    maxLength: TextLimits.name
                    text: form.name
                    hint: ViewEnv.tr("Ваше имя", ViewEnv.localeRev)
                    onEdited: value => form.name = value
                }
                EditLabel { text: ViewEnv.tr("ИМЯ ПОЛЬЗОВАТЕЛЯ", ViewEnv.localeRev) }
                EditField {
                    objectName: "editUser"
                    prefix: "@"
                    maxLength: TextLimits.username
                    text: form.user
                    hint: "username"
                    onEdited: value => form.user = value
                }
                Text {
                    visible: root.own !== null && root.own.extraHandles !== ""
                    width: parent.width
                    text: ViewEnv.tr("а также", ViewEnv.localeRev) + " " + (root.own ? root.own.extraHandles : "")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: ViewEnv.tokens.accentText
                }
                Text {
                    objectName: "editUserStatus"
                    width: parent.width
                    text: root.statusText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: root.statusColor
                }
                EditLabel { text: ViewEnv.tr("О СЕБЕ", ViewEnv.localeRev) }
                EditField {
                    objectName: "editBio"
                    lines: 3
                    maxLength: TextLimits.description
                    text: form.bio
                    hint: ViewEnv.tr("Пара слов о себе", ViewEnv.localeRev)
                    onEdited: value => form.bio = value
                }
                ProfileMusicBar {
                    app: root.app
                    editable: true
                    url: root.own ? root.own.musicUrl : ""
                    title: root.own ? root.own.musicTitle : ""
                }
            }
        }
    }
}
