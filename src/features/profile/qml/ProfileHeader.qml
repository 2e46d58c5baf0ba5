import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Profile
import Zelmor.Features.Common

// The banner strip with its buttons and the avatar over its lower edge.
Item {
    id: root
    property ProfileCard card: ProfileCard {}
    property var app: AppEnv.appState
    readonly property var t: ViewEnv.tokens
    height: 174
    // The card's corner radius: the banner's top corners follow the card's, its lower edge stays straight.
    property real topRadius: 0

    // The banner is cut round on all four corners, one radius taller than it shows: the strip's clip then keeps
    // only the top two.
    Item {
        width: parent.width
        height: 128
        clip: true
        GradientFill {
            width: parent.width
            height: 128 + root.topRadius
            layer.enabled: root.topRadius > 0
            layer.effect: RoundedClip { radius: root.topRadius }
            css: root.card.banner.startsWith("linear-gradient") ? root.card.banner
                 : "linear-gradient(135deg," + Style.hex(root.t.coverA) + "," + Style.hex(root.t.coverB) + ")"
            Image {
                width: parent.width
                height: 128
                visible: root.card.bannerUrl !== ""
                source: root.card.bannerUrl === "" ? ""
                    : AvatarLook.photoSource(root.card.bannerUrl, 0, Screen.devicePixelRatio, root.width, AvatarLook.generation)
                fillMode: Image.PreserveAspectCrop
            }
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 10
        spacing: 6
        ProfileWinButton {
            objectName: "editProfile"
            accessibleName: ViewEnv.tr("Редактировать профиль", ViewEnv.localeRev)
            visible: root.card.own
            icon: "M4 20h4L19 9l-4-4L4 16v4Z"
            onTapped: root.app.ownProfile.openEditProfile()
        }
        ProfileWinButton {
            objectName: "closeProfile"
            accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
            icon: "M6 6l12 12M18 6 6 18"
            onTapped: root.app.nav.closeModal()
        }
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 128 - 46
        width: 92
        height: 92
        radius: 46
        color: root.t.avatarRing
        GradAvatar {
            anchors.centerIn: parent
            diameter: 86
            gradient: root.card.gradient
            initials: root.card.initials
            photo: root.card.avatarUrl
        }
        ControlArea {
            anchors.fill: parent
            accessibleName: ViewEnv.tr("Фото профиля", ViewEnv.localeRev)
            enabled: root.card.avatarUrl !== ""
            onClicked: root.app.viewer.openImageViewer(root.card.avatarUrl, root.card.name)
        }
    }
}
