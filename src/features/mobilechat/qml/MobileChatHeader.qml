import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.MobileChat

// The chat screen's floating header: back (with the other chats' unread count), the chat's identity, search,
// call and the avatar; inside a comment thread only back and the thread's title. The controls shrink with
// `shrink` as the list moves away from its newest message.
Item {
    id: root
    property real shrink: 0
    readonly property real shrinkX: Math.max(0, Math.min(1, shrink))
    readonly property real controlHeight: 46 - 8 * shrinkX
    readonly property real avatarSize: 46 - 12 * shrinkX
    readonly property MobileChatHeaderModel model: header
    readonly property real sideWidth: (header.thread ? 0 : controlHeight + 8 + (header.canCall ? controlHeight + 8 : 0)
        + avatarSize + 8)
    signal back()

    objectName: "mobileChatHeader"
    implicitHeight: 46
    height: 46

    MobileChatHeaderModel {
        id: header
        app: AppEnv.appState
    }

    PressScale {
        id: backButton
        objectName: "mobileHeaderBack"
        pressedScale: 0.94
        width: backCapsule.width
        height: root.controlHeight
        anchors.verticalCenter: parent.verticalCenter
        onTapped: header.thread ? header.closeThread() : root.back()

        GlassCapsule {
            id: backCapsule
            capsuleHeight: root.controlHeight
            radius: root.controlHeight / 2
            width: backRow.width + 24
            Row {
                id: backRow
                x: 12
                height: parent.height
                spacing: 4
                SvgIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 19
                    height: 19
                    size: 19
                    path: "M15 18l-6-6 6-6"
                    color: ViewEnv.tokens.text
                    strokeWidth: 2
                }
                Rectangle {
                    objectName: "mobileHeaderBackBadge"
                    visible: !header.thread && header.unreadBadge !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(22, badgeText.implicitWidth + 10)
                    height: 20
                    radius: 10
                    color: ViewEnv.tokens.accent
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: header.unreadBadge
                        textFormat: Text.PlainText
                        font: Style.mts(11.5, 600)
                        color: "white"
                    }
                }
            }
        }
    }

    PressScale {
        id: identity
        objectName: "mobileHeaderIdentity"
        enabled: !header.thread
        pressedScale: 1
        x: backButton.width + 8
        width: Math.max(0, root.width - x - root.sideWidth)
        height: root.controlHeight
        anchors.verticalCenter: parent.verticalCenter
        onTapped: header.openIdentity()

        GlassCapsule {
            capsuleHeight: root.controlHeight
            radius: root.controlHeight / 2
            width: identity.width
            Column {
                readonly property real textShrink: header.thread ? root.shrinkX : 0
                anchors.centerIn: parent
                width: parent.width - 28
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 4
                    Text {
                        objectName: "mobileHeaderTitle"
                        width: Math.min(implicitWidth, identity.width - 28 - (header.verified ? 17 : 0)
                            - (header.emojiGlyph !== "" ? 20 : 0))
                        text: header.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Style.mts(15 - parent.parent.textShrink, 500)
                        color: ViewEnv.tokens.text
                    }
                    VerifiedBadge {
                        visible: header.verified
                        anchors.verticalCenter: parent.verticalCenter
                        size: 13
                        community: header.group
                    }
                    Text {
                        visible: header.emojiGlyph !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        text: header.emojiGlyph
                        textFormat: Text.PlainText
                        font: Style.mts(14)
                    }
                }
                Item {
                    readonly property real keep: Math.max(0, Math.min(1, 1 - parent.textShrink))
                    visible: header.subtitle !== ""
                    width: parent.width
                    height: subtitle.implicitHeight * keep
                    clip: true
                    Text {
                        id: subtitle
                        objectName: "mobileHeaderSubtitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: header.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        opacity: Math.max(0, Math.min(1, 1 - 1.7 * parent.parent.textShrink))
                        font: Style.mts(10.5)
                        color: header.tone === 1 ? ViewEnv.tokens.accent
                                                 : header.tone === 2 ? ViewEnv.tokens.online : ViewEnv.tokens.dim
                    }
                }
            }
        }
    }

    Row {
        visible: !header.thread
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        GlassCircle {
            objectName: "mobileHeaderSearch"
            accessibleName: ViewEnv.tr("Поиск", ViewEnv.localeRev)
            anchors.verticalCenter: parent.verticalCenter
            diameter: root.controlHeight
            icon: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16zM21 21l-4.35-4.35"
            onTapped: header.toggleSearch()
        }
        GlassCircle {
            id: callButton
            objectName: "mobileHeaderCall"
            accessibleName: ViewEnv.tr("Позвонить", ViewEnv.localeRev)
            visible: header.canCall
            anchors.verticalCenter: parent.verticalCenter
            diameter: root.controlHeight
            icon: "M22 16.92v3a2 2 0 0 1-2.18 2 19.79 19.79 0 0 1-8.63-3.07 19.5 19.5 0 0 1-6-6 19.79 19.79 0 0 1-3.07-8.67A2 2 0 0 1 4.11 2h3a2 2 0 0 1 2 1.72c.13.96.36 1.9.7 2.81a2 2 0 0 1-.45 2.11L8.09 9.91a16 16 0 0 0 6 6l1.27-1.27a2 2 0 0 1 2.11-.45c.91.34 1.85.57 2.81.7A2 2 0 0 1 22 16.92z"
            onTapped: header.call(false)
            TapHandler {
                onLongPressed: header.call(true)
            }
        }
        GradAvatar {
            objectName: "mobileHeaderAvatar"
            anchors.verticalCenter: parent.verticalCenter
            diameter: root.avatarSize
            initialsSize: 15 - 2 * root.shrinkX
            decodeSize: 46
            glyph: header.saved ? "M6 3h12v18l-6-4-6 4z" : ""
            gradient: header.gradient
            initials: header.initials
            photo: header.saved ? "" : header.photo
            ControlArea {
                anchors.fill: parent
                accessibleName: ViewEnv.tr("Профиль", ViewEnv.localeRev)
                onClicked: header.openIdentity()
            }
        }
    }
}
