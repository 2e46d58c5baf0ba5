import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Mobile

// The profile page's banner: the cover, its veil, the optional buttons, and the avatar, name and handle.
Item {
    id: root
    property var own: null
    property string handle: ""
    property bool backShown: false
    property real topInset: 8
    property real gestureRight: 0
    signal backTapped()

    readonly property var app: AppEnv.appState
    readonly property var stickers: app ? app.stickers : null

    height: 230

    GradientFill {
        objectName: "profileCover"
        anchors.fill: parent
        css: MobilePagesLook.profileCover(root.own ? root.own.banner : "", ViewEnv.tokens.coverA, ViewEnv.tokens.coverB)
        Image {
            objectName: "profileBannerPhoto"
            anchors.fill: parent
            visible: root.own !== null && root.own.bannerUrl !== ""
            source: visible ? AvatarLook.photoSource(root.own.bannerUrl, root.own.photoVersion, Screen.devicePixelRatio,
                                                     root.width, AvatarLook.generation) : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: "#40000000" }
        }
    }
    MobileProfileRoundBtn {
        objectName: "profileBack"
        visible: root.backShown
        x: 12
        y: root.topInset
        icon: "M15 18l-6-6 6-6"
        onTapped: root.backTapped()
    }
    MobileProfileRoundBtn {
        objectName: "profileEdit"
        visible: root.backShown
        x: root.width - width - 12 - root.gestureRight
        y: root.topInset
        icon: "M12 20h9M16.5 3.5a2.12 2.12 0 0 1 3 3L7 19l-4 1 1-4Z"
        onTapped: root.own.openEditProfile()
    }
    Column {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        width: parent.width
        Rectangle {
            objectName: "profileAvatar"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 102
            height: 102
            radius: 51
            color: "transparent"
            border.width: 3
            border.color: "#4DFFFFFF"
            GradAvatar {
                anchors.centerIn: parent
                diameter: 96
                gradient: root.own ? root.own.av : ""
                initials: root.own ? root.own.initials : ""
                initialsSize: 30
                photo: root.own ? root.own.avatarUrl : ""
                photoVersion: root.own ? root.own.photoVersion : 0
            }
            ControlArea {
                anchors.fill: parent
                accessibleName: ViewEnv.tr("Фото профиля", ViewEnv.localeRev)
                enabled: root.own !== null && root.own.avatarUrl !== ""
                onClicked: root.app.viewer.openImageViewer(root.own.avatarUrl, root.own.name)
            }
        }
        Item { width: 1; height: 10 }
        NameCluster {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width - 40)
            name: root.own ? root.own.name : ""
            color: "white"
            font: Style.mtsH(800, 21)
            verified: root.own !== null && root.own.verified
            trailing: statusBadge
        }
        Item { width: 1; height: 2; visible: root.handle !== "" }
        Text {
            objectName: "profileHandle"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.handle !== ""
            text: Names.atHandle(root.handle)
            textFormat: Text.PlainText
            font: Style.mts(13)
            color: "#CCFFFFFF"
            // The handle is the profile's link: a press copies it.
            ControlArea {
                anchors.fill: parent
                accessibleRole: Accessible.Link
                onClicked: root.app.profile.copyProfileLink(root.handle)
            }
        }
    }
    Component {
        id: statusBadge
        MobileProfileStatusBadge {
            status: root.stickers ? root.stickers.emojiStatus : ""
            onTapped: root.stickers.openEmojiStatusPicker()
        }
    }
}
