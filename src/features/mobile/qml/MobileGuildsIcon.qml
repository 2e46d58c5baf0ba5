import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds
import Zelmor.Features.Mobile

// One guild of the rail: a circle, or a rounded square in the guild's accent while active, with the count
// of unread messages and mentions.
Item {
    id: root
    property string guildId: ""
    property string name: ""
    property string iconUrl: ""
    property bool active: false
    property int unread: 0
    property int mentions: 0
    readonly property color accent: VoiceLook.accent(VoiceLook.guildAccentOf(AppEnv.appState, guildId),
                                                     ViewEnv.tokens.accent)
    readonly property string badge: MobilePagesLook.guildIconBadge(unread, mentions)
    signal tapped()

    objectName: "guildIcon_" + guildId
    height: 52

    Rectangle {
        id: frame
        objectName: "guildIconFrame"
        anchors.centerIn: parent
        width: 44
        height: 44
        radius: root.active ? 14 : 22
        color: "transparent"
        border.width: root.active ? 2 : 0
        border.color: root.accent
        Item {
            id: picture
            anchors.centerIn: parent
            readonly property real side: root.active ? 36 : 44
            readonly property real corner: root.active ? 10 : 22
            width: side
            height: side
            GradientFill {
                objectName: "guildIconGradient"
                anchors.fill: parent
                visible: root.iconUrl === ""
                css: GuildLook.gradient(root.name)
                radius: picture.corner
            }
            Text {
                objectName: "guildIconInitials"
                anchors.centerIn: parent
                visible: root.iconUrl === "" || image.status !== Image.Ready
                text: GuildLook.initials(root.name)
                textFormat: Text.PlainText
                font: Style.mts(14, 700)
                color: "white"
            }
            Image {
                id: image
                anchors.fill: parent
                visible: false
                source: root.iconUrl === "" ? "" : AvatarLook.photoSource(root.iconUrl, 0, 1, 132, AvatarLook.generation)
                sourceSize.width: 132
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            RoundedPicture {
                anchors.fill: parent
                source: image
                radius: picture.corner
            }
        }
    }
    Rectangle {
        objectName: "guildIconBadge"
        visible: root.badge !== ""
        anchors.right: frame.right
        anchors.rightMargin: -2
        anchors.bottom: frame.bottom
        anchors.bottomMargin: -2
        height: 16
        width: Math.max(16, badgeText.implicitWidth + 8)
        radius: 8
        color: root.accent
        border.width: 2
        border.color: ViewEnv.tokens.panel
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: root.badge
            textFormat: Text.PlainText
            font: Style.mts(9, 700)
            color: "white"
        }
    }
    ControlArea {
        anchors.fill: parent
        accessibleName: root.badge !== "" ? root.name + ", " + root.badge : root.name
        selected: root.active
        onClicked: root.tapped()
    }
}
