import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Profile
import Zelmor.Features.Settings

// The own profile edited in place: banner and avatar photos, name, username with its check, bio, the
// profile track, and the exits "Выйти из аккаунта" and "Удалить аккаунт".
Column {
    id: root
    objectName: "accountSection"
    readonly property var app: AppEnv.appState
    readonly property var own: app ? app.ownProfile : null
    readonly property string statusText: {
        switch (form.status) {
        case "checking": return ViewEnv.tr("Проверка…", ViewEnv.localeRev)
        case "ok": return ViewEnv.tr("Имя свободно", ViewEnv.localeRev)
        case "taken": return ViewEnv.tr("Имя уже занято", ViewEnv.localeRev)
        case "invalid": return ViewEnv.tr("От 3 символов: латиница, цифры и подчёркивания", ViewEnv.localeRev)
        default: return ""
        }
    }
    width: parent ? parent.width : 0
    spacing: 8

    AccountSectionForm {
        id: form
        app: root.app
    }
    OwnPhotoPick {
        id: photos
        app: root.app
    }
    property bool pickBanner: false
    function pickPhoto(banner) {
        root.pickBanner = banner
        photoDialog.open()
    }
    // A chosen file goes to the cropper, then to the account.
    function takePhoto(file, banner) {
        photos.pick(file, banner)
    }
    PickerDialog {
        id: photoDialog
        title: ViewEnv.tr("Выберите фото", ViewEnv.localeRev)
        fileMode: PickerDialog.OpenFile
        nameFilters: [ViewEnv.tr("Изображения", ViewEnv.localeRev) + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
        onAccepted: photos.pick(selectedFile.toString(), root.pickBanner)
    }

    SettingsSectionTitle {
        objectName: "accountSectionTitle"
        title: ViewEnv.tr("Аккаунт", ViewEnv.localeRev)
    }
    Item {
        objectName: "accountHeader"
        width: parent.width
        height: 150
        GradientFill {
            id: banner
            objectName: "accountBanner"
            width: parent.width
            height: 118
            radius: 14
            css: root.own && root.own.banner.startsWith("linear-gradient") ? root.own.banner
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
            ControlArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                accessibleName: ViewEnv.tr("Изменить баннер", ViewEnv.localeRev)
                onClicked: root.pickPhoto(true)
            }
            Row {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                spacing: 6
                Rectangle {
                    objectName: "accountRemoveBanner"
                    visible: root.own !== null && root.own.bannerUrl !== ""
                    width: removeLabel.implicitWidth + 18
                    height: 28
                    radius: 14
                    color: Qt.rgba(0, 0, 0, 0.6)
                    Text {
                        id: removeLabel
                        anchors.centerIn: parent
                        text: ViewEnv.tr("Убрать", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font: Style.ts(12, 600)
                        color: "white"
                    }
                    ControlArea {
                        anchors.fill: parent
                        accessibleName: ViewEnv.tr("Удалить", ViewEnv.localeRev)
                        onClicked: root.own.removeBanner()
                    }
                }
                CamBadge { accessibleName: ViewEnv.tr("Изменить баннер", ViewEnv.localeRev); onTapped: root.pickPhoto(true) }
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 150 - 88
            width: 88
            height: 88
            radius: 44
            color: ViewEnv.tokens.panelStrong
            GradAvatar {
                objectName: "accountAvatar"
                anchors.centerIn: parent
                diameter: 80
                gradient: root.own ? root.own.av : ""
                initials: root.own ? root.own.initials : ""
                photo: root.own ? root.own.avatarUrl : ""
                photoVersion: root.own ? root.own.photoVersion : 0
                ControlArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    accessibleName: ViewEnv.tr("Фото профиля", ViewEnv.localeRev)
                    onClicked: root.pickPhoto(false)
                }
            }
            CamBadge {
                x: parent.width - width + 2
                y: parent.height - height + 2
                onTapped: root.pickPhoto(false)
            }
        }
    }
    SettingsLinkRow {
        compact: true
        anchors.horizontalCenter: parent.horizontalCenter
        label: ViewEnv.tr("Изменить фото и баннер", ViewEnv.localeRev)
        onTapped: root.pickPhoto(false)
    }
    AccountField {
        objectName: "accountName"
        label: ViewEnv.tr("Имя", ViewEnv.localeRev)
        maxLength: TextLimits.name
        text: form.name
        onEdited: value => form.name = value
    }
    AccountField {
        objectName: "accountUser"
        label: ViewEnv.tr("Имя пользователя", ViewEnv.localeRev)
        maxLength: TextLimits.username
        text: form.user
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
        objectName: "accountUserStatus"
        visible: form.status !== ""
        width: parent.width
        text: root.statusText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: form.status === "checking" ? ViewEnv.tokens.dim
            : form.status === "ok" ? ViewEnv.tokens.online : "#E8657A"
    }
    AccountField {
        objectName: "accountBio"
        label: ViewEnv.tr("О себе", ViewEnv.localeRev)
        lines: 4
        maxLength: TextLimits.description
        text: form.bio
        onEdited: value => form.bio = value
    }
    ProfileMusicBar {
        app: root.app
        editable: true
        url: root.own ? root.own.musicUrl : ""
        title: root.own ? root.own.musicTitle : ""
    }
    Rectangle {
        objectName: "accountSave"
        visible: form.dirty || form.saved
        width: parent.width
        height: 46
        radius: 12
        color: form.saved ? ViewEnv.tokens.cardBg : ViewEnv.tokens.accent
        border.width: form.saved ? 1 : 0
        border.color: ViewEnv.tokens.border
        opacity: form.saved || form.canSave ? 1 : 0.45
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Text {
            anchors.centerIn: parent
            text: form.saved ? ViewEnv.tr("Сохранено ✓", ViewEnv.localeRev) : ViewEnv.tr("Сохранить", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.ts(14, 600)
            color: form.saved ? ViewEnv.tokens.dim : "white"
        }
        ControlArea {
            anchors.fill: parent
            onClicked: if (form.canSave) form.save()
        }
    }
    AccountExitRow {
        objectName: "accountLogout"
        label: ViewEnv.tr("Выйти из аккаунта", ViewEnv.localeRev)
        color: "#E8657A"
        onTapped: {
            root.app.settings.closeSettings()
            root.own.logout()
        }
    }
    AccountExitRow {
        objectName: "accountDelete"
        label: ViewEnv.tr("Удалить аккаунт", ViewEnv.localeRev)
        color: ViewEnv.tokens.dim
        onTapped: root.app.settings.settingsSection = "delete"
    }
}
